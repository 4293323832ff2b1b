/*
 * Wraps one prepared SQLite statement on the connection from DbConnectionHandle. The constructor
 * prepares the text. On a closed database or a failed preparation it leaves the handle null, with
 * result_ holding the reason, so every later step fails at once. Writes go through Run(loss) or
 * Insert, which report the outcome through DbReportWrite. Reads call NextRow once per row and then
 * the column readers. DbExec covers statements that bind no values.
 */
#include "core/DatabaseStatement.h"

#include "platform/system/TextHelpers.h"

#include <sqlite3.h>

#include <ctime>

DbStatement::DbStatement(const char* sql)
{
    sqlite3* connection = DbConnectionHandle();
    if (connection == nullptr) {
        result_ = DbUnavailableResult();
        return;
    }
    result_ = sqlite3_prepare_v2(connection, sql, -1, &statement_, nullptr);
    // On error sqlite3_prepare_v2 leaves the handle null and finalizing null does nothing;
    // statement_ is forced to null so Ready stays false.
    if (result_ != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

DbStatement::~DbStatement()
{
    sqlite3_finalize(statement_);
}

void DbStatement::Bind(int index, const std::wstring& text)
{
    Bind(index, WideToUtf8(text));
}

void DbStatement::Bind(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, which the wide overload needs because it passes
    // a temporary UTF-8 string.
    sqlite3_bind_text(statement_, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

void DbStatement::Bind(int index, int value)
{
    sqlite3_bind_int(statement_, index, value);
}

void DbStatement::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(statement_, index, value);
}

void DbStatement::Bind(int index, double value)
{
    sqlite3_bind_double(statement_, index, value);
}

bool DbStatement::Run()
{
    if (statement_ == nullptr)
        return false;
    // Any result rows are stepped past and dropped, so a statement that returns rows still runs to
    // its end.
    do
        result_ = sqlite3_step(statement_);
    while (result_ == SQLITE_ROW);
    return result_ == SQLITE_DONE;
}

bool DbStatement::Run(DbLoss loss)
{
    const bool done = Run();
    // Success is reported as SQLITE_OK so the report can end a time of failures; otherwise the
    // failing step's result, or the prepare or unavailable result when nothing ran.
    DbReportWrite(done ? SQLITE_OK : result_, loss);
    return done;
}

int DbStatement::Insert(DbLoss loss)
{
    if (!Run(loss))
        return -1;
    // The 64-bit rowid is narrowed to int.
    return static_cast<int>(sqlite3_last_insert_rowid(DbConnectionHandle()));
}

bool DbStatement::NextRow()
{
    if (statement_ == nullptr)
        return false;
    result_ = sqlite3_step(statement_);
    return result_ == SQLITE_ROW;
}

void DbStatement::Reset()
{
    sqlite3_reset(statement_);
}

std::wstring DbStatement::Text(int column) const
{
    return Utf8ToWide(Utf8(column));
}

std::string DbStatement::Utf8(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr)
        return {};
    // The byte count keeps any embedded NUL characters and does not depend on a terminator.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

int DbStatement::Int(int column) const
{
    return sqlite3_column_int(statement_, column);
}

std::int64_t DbStatement::Int64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double DbStatement::Double(int column) const
{
    return sqlite3_column_double(statement_, column);
}

int DbExecResult(const char* sql)
{
    sqlite3* connection = DbConnectionHandle();
    if (connection == nullptr)
        return DbUnavailableResult();
    char* error = nullptr;
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, &error);
    // Only the code is returned, so the message is freed at once; freeing null does nothing.
    sqlite3_free(error);
    return result;
}

bool DbExec(const char* sql, DbLoss loss)
{
    const int result = DbExecResult(sql);
    DbReportWrite(result, loss);
    return result == SQLITE_OK;
}

std::int64_t DbNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
