#pragma once
// What the database suites share: a database file in a private folder, opened by the program's
// own DbOpen, a second, raw connection for building and inspecting files behind its back, and
// environment variables set for one test.
#include "core/Database.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

// A direct SQLite connection to a file; Query returns every row's columns joined by '|', rows
// joined by '\n'.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file;
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        sqlite3_free(error);
    }

    std::string Query(const std::string& sql)
    {
        std::string rows;
        char* error = nullptr;
        auto collect = [](void* out, int count, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (!text.empty())
                text += '\n';
            for (int i = 0; i < count; ++i)
                text += (i > 0 ? "|" : "") + std::string(values[i] != nullptr ? values[i] : "NULL");
            return 0;
        };
        if (sqlite3_exec(db_, sql.c_str(), collect, &rows, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        sqlite3_free(error);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Opens a fresh "Larkspindle.db" in a private folder for each test and closes it afterwards.
class OpenDatabase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DbOpen(file_.wstring())); }
    void TearDown() override { DbClose(); }

    RawDatabase Raw() const { return RawDatabase(file_); }

    TempFolder folder_;
    std::filesystem::path file_ = folder_ / "Larkspindle.db";
};
