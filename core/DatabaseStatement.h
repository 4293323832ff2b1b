#pragma once
// The prepared-statement helper of the database operation files (shell/Database*.cpp); nothing
// else includes it. User-interface thread only, like the connection it runs on.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The open connection, or null while the database is closed. Owned by DatabaseConnection.cpp.
sqlite3* DbConnectionHandle();

// One statement on the open connection, finalized when the object goes; statements are never
// kept between operations. Values are bound by position from 1, never written into the text.
// While the database is closed, or when the text does not prepare, the statement is not Ready
// and every run fails.
class DbStatement {
public:
    explicit DbStatement(const char* sql);
    template <typename... Values>
    explicit DbStatement(const char* sql, const Values&... values) : DbStatement(sql)
    {
        int index = 1;
        if (Ready())
            (Bind(index++, values), ...);
    }
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    bool Ready() const { return statement_ != nullptr; }

    // Wide text is bound as UTF-8.
    void Bind(int index, const std::wstring& text);
    void Bind(int index, const std::string& text);
    void Bind(int index, int value);
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);

    // Steps to the end: true when the statement completed.
    bool Run();
    // Runs an insert: the new row id (held in 32 bits), or -1.
    int Insert();
    // Steps to the next result row: true while rows come.
    bool NextRow();
    // Rewinds for another run; each value is then bound again.
    void Reset();

    // Columns of the current row, from 0; a NULL text reads as empty.
    std::wstring Text(int column) const;
    std::string Utf8(int column) const;
    int Int(int column) const;
    std::int64_t Int64(int column) const;
    double Double(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Runs one statement that has no values (sqlite3_exec); true when it succeeded.
bool DbExec(const char* sql);

// The system clock in seconds since 1970.
std::int64_t DbNow();
