#pragma once
// Query, update object and stored-procedure components. Parameters are named (":Name" in the SQL)
// and given as text; fields are read by name as text. The four sequences below are the only way
// windows use them:
//   R  reread(params)   commit if active, close, set parameters, prepare, open, fetch every row
//   W  write(params)    close, set parameters, prepare, execute, commit
//   C  Edit/Insert, SetField, Post, then applyAndCommit()   (cached edit through the update object)
//   P  TIBStoredProc::execute()   execute with no parameter, commit
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "IBDatabase.h"

using Params = QList<std::pair<QString, QString>>;

// One value as the layer keeps it: NULL, or bytes (UTF-8 text, or a blob's content).
using FieldValue = std::optional<QByteArray>;

class TIBUpdateSQL;

class TIBQuery final : public QObject {
    Q_OBJECT
public:
    TIBQuery(TIBDatabase* db, TIBTransaction* tr, const QString& sql = {}, QObject* owner = nullptr);
    ~TIBQuery() override;

    TIBDatabase* Database;
    TIBTransaction* Transaction;
    TIBUpdateSQL* UpdateObject = nullptr;

    void setSQL(const QString& sql);
    QString SQL() const { return m_sql; }

    // --- sequences ---
    void reread(const Params& params = {});
    void write(const Params& params = {});
    void applyAndCommit();

    // --- parameters (by name, case-insensitive) ---
    void SetParam(const QString& name, const QString& text);
    void SetParamBytes(const QString& name, const QByteArray& bytes);
    void SetParamNull(const QString& name);
    void ClearParams();
    QStringList ParamNames() const { return m_paramNames; }

    // --- single steps, for the sequences and the layer's own tests ---
    void Close();
    void Prepare();
    void Open();
    void ExecSQL();
    bool Active() const { return m_active; }
    // Rows of the last read, or rows the last write changed. The server is asked for the latter
    // only here, so a write that nobody counts costs no extra round trip; -1 once the statement
    // is gone (new SQL, connection closed or lost).
    int RowsAffected() const;

    // --- rows ---
    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_cur; } // 0-based, -1 when empty
    void SetRecNo(int row);
    bool Locate(const QString& field, const QString& value);

    QStringList FieldNames() const { return m_fieldNames; }
    int FieldIndex(const QString& name) const;
    // Text of a field in the current row; empty text for NULL, an unknown row or an empty result.
    QString Field(const QString& name) const;
    QByteArray FieldBytes(const QString& name) const;
    bool FieldIsNull(const QString& name) const;
    // Text of a field in any row (for grids).
    QString FieldAt(int row, int column) const;

    // --- cached edit ---
    void Edit();
    void Insert();
    // A new row after the last one, so that applied inserts keep the order they were added in.
    void Append();
    void SetField(const QString& name, const QString& text);
    void SetFieldBytes(const QString& name, const QByteArray& bytes);
    void Post();
    void Cancel();
    void Delete();
    bool UpdatesPending() const;
    void ApplyUpdates();

signals:
    // Rows re-read, closed or changed: grids repaint from here.
    void dataChanged();

private:
    enum class RowState { Unchanged, Modified, Inserted, Deleted };
    struct Row {
        std::vector<FieldValue> values;
        std::vector<FieldValue> old;
        RowState state = RowState::Unchanged;
    };

    void releaseStatement();
    void insertRowAt(int at);
    void bindAndRun(bool wantCursor);
    struct Column {
        unsigned type = 0, offset = 0, nullOffset = 0;
        int scale = 0;
        unsigned length = 0;
    };
    void fetchAll(Firebird::IResultSet* rs, Firebird::IMessageMetadata* meta);
    FieldValue readValue(const Column& col, const unsigned char* buf);
    const FieldValue* cell(const QString& name) const;
    void setCurrent(int row);

    QString m_sql;
    QByteArray m_positionalSql;
    QStringList m_paramOrder; // upper-case name per "?"
    QStringList m_paramNames;
    QMap<QString, FieldValue> m_params;
    QMap<QString, bool> m_paramIsBytes;

    Firebird::IStatement* m_stmt = nullptr;
    bool m_active = false;
    mutable int m_rowsAffected = 0;
    mutable bool m_rowsAffectedOffen = false; // the last write's count is still on the server

    QStringList m_fieldNames;
    std::vector<Row> m_rows;
    // The last read in the view of a Momentaufnahme transaction; a re-open with the same
    // parameters while that view lasts shows these rows again without asking the server.
    struct Gehalten {
        quint64 ansicht = 0;
        QMap<QString, FieldValue> params;
        QStringList fieldNames;
        std::vector<Row> rows;
    };
    std::optional<Gehalten> m_gehalten;
    bool ausGehaltenem() const;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_editRow = -1;
    bool m_editing = false;
    std::optional<Row> m_editBackup;
    bool m_inserting = false;

    friend class TIBUpdateSQL;
};

// Modify, insert and delete statements for a query with cached updates. ":NAME" is the new value
// of field NAME, ":OLD_NAME" its value as read.
class TIBUpdateSQL final : public QObject {
    Q_OBJECT
public:
    explicit TIBUpdateSQL(QObject* owner = nullptr) : QObject(owner) {}
    QString ModifySQL;
    QString InsertSQL;
    QString DeleteSQL;
};

class TIBStoredProc final : public QObject {
    Q_OBJECT
public:
    TIBStoredProc(TIBDatabase* db, TIBTransaction* tr, const QString& name, QObject* owner = nullptr);

    TIBDatabase* Database;
    TIBTransaction* Transaction;
    QString StoredProcName;

    // Sequence P: a declared input receives NULL, no output is read; committed at once.
    void execute();
    void ExecProc();

private:
    int inputCount();
    int m_inputs = -1;
    // Kept prepared between calls: a call costs no prepare round trip. Let go with the connection.
    std::unique_ptr<TIBQuery> m_aufruf;
};

// Splits SQL with ":Name" parameters into positional SQL and the names in order.
// Strings, quoted identifiers and comments are left alone.
std::pair<QByteArray, QStringList> splitNamedParameters(const QString& sql);
