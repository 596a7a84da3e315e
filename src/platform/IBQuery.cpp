#include "IBQuery.h"

#include <QDate>
#include <QTime>
#include <cctype>
#include <cstring>

using namespace Firebird;

namespace {

constexpr unsigned kBlobSegment = 32 * 1024;

bool isTextType(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }

// Longest text a parameter carries: its length travels as an unsigned 16-bit number.
constexpr qsizetype kMaxTextParam = 65535;

// A statement that starts with SELECT or WITH only reads: its transaction starts read-only.
TIBTransaction::Zugriff zugriffFuer(const QByteArray& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(sql[i])))
            ++i;
        if (sql.mid(i, 2) == "--") {
            const qsizetype e = sql.indexOf('\n', i);
            i = e < 0 ? n : e + 1;
        } else if (sql.mid(i, 2) == "/*") {
            const qsizetype e = sql.indexOf("*/", i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            break;
        }
    }
    const QByteArray wort = sql.mid(i, 7).toLower();
    const bool liest = (wort.startsWith("select") && (wort.size() == 6 || !std::isalnum(static_cast<unsigned char>(wort[6])))) ||
                       (wort.startsWith("with") && (wort.size() == 4 || std::isspace(static_cast<unsigned char>(wort[4]))));
    return liest ? TIBTransaction::Zugriff::Lesen : TIBTransaction::Zugriff::Schreiben;
}

QString decimalText(qint64 v, int scale)
{
    if (scale >= 0) {
        QString s = QString::number(v);
        return scale == 0 ? s : s + QString(scale, QLatin1Char('0'));
    }
    const bool neg = v < 0;
    QString digits = QString::number(neg ? -(quint64(v)) : quint64(v));
    const int frac = -scale;
    if (digits.size() <= frac)
        digits = QString(frac - digits.size() + 1, QLatin1Char('0')) + digits;
    QString s = digits.left(digits.size() - frac) + QLatin1Char('.') + digits.right(frac);
    return neg ? QLatin1Char('-') + s : s;
}

QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    fb::util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    fb::util()->decodeTime(t, &h, &mi, &s, &frac);
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    IBlob* blob = fb::call([&](auto* s) { return att->openBlob(s, tra, &id, 0, nullptr); });
    QByteArray out;
    fb::Status st;
    char buf[kBlobSegment];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof buf, buf, &got);
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
            out.append(buf, int(got));
            continue;
        }
        if (r == IStatus::RESULT_NO_DATA)
            break;
        blob->release();
        st.check();
    }
    blob->close(&st);
    if (st.failed())
        blob->release();
    return out;
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes)
{
    ISC_QUAD id{};
    IBlob* blob = fb::call([&](auto* s) { return att->createBlob(s, tra, &id, 0, nullptr); });
    fb::Status st;
    for (qsizetype pos = 0; pos < bytes.size() && !st.failed(); pos += kBlobSegment) {
        const unsigned n = unsigned(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
        blob->putSegment(&st, n, bytes.constData() + pos);
    }
    if (st.failed()) {
        fb::Status st2;
        blob->cancel(&st2);
        if (st2.failed())
            blob->release();
        st.check();
    }
    blob->close(&st);
    if (st.failed()) {
        blob->release();
        st.check();
    }
    return id;
}

} // namespace

std::pair<QByteArray, QStringList> splitNamedParameters(const QString& sql)
{
    QString out;
    QStringList names;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return {out.toUtf8(), names};
}

// ---------------------------------------------------------------------------------------------

TIBQuery::TIBQuery(TIBDatabase* db, TIBTransaction* tr, const QString& sql, QObject* owner)
    : QObject(owner), Database(db), Transaction(tr)
{
    setSQL(sql);
    connect(db, &TIBDatabase::disconnecting, this, [this] { releaseStatement(); });
    connect(db, &TIBDatabase::verloren, this, [this](bool*) { releaseStatement(); });
}

TIBQuery::~TIBQuery() { releaseStatement(); }

void TIBQuery::setSQL(const QString& sql)
{
    releaseStatement();
    m_gehalten.reset();
    m_sql = sql;
    std::tie(m_positionalSql, m_paramOrder) = splitNamedParameters(sql);
    m_paramNames.clear();
    for (const QString& p : m_paramOrder)
        if (!m_paramNames.contains(p))
            m_paramNames << p;
}

void TIBQuery::releaseStatement()
{
    if (m_rowsAffectedOffen) {
        m_rowsAffectedOffen = false;
        m_rowsAffected = -1;
    }
    if (m_stmt) {
        fb::Status st;
        m_stmt->free(&st);
        if (st.failed())
            m_stmt->release();
        m_stmt = nullptr;
    }
}

static void requireParam(const QStringList& names, const QString& name)
{
    if (!names.contains(name.toUpper()))
        throw fb::Error(QStringLiteral("Parameter '%1' nicht gefunden").arg(name));
}

void TIBQuery::SetParam(const QString& name, const QString& text)
{
    requireParam(m_paramNames, name);
    m_params[name.toUpper()] = text.toUtf8();
    m_paramIsBytes[name.toUpper()] = false;
}

void TIBQuery::SetParamBytes(const QString& name, const QByteArray& bytes)
{
    requireParam(m_paramNames, name);
    m_params[name.toUpper()] = bytes;
    m_paramIsBytes[name.toUpper()] = true;
}

void TIBQuery::SetParamNull(const QString& name) { m_params[name.toUpper()] = std::nullopt; }

void TIBQuery::ClearParams()
{
    m_params.clear();
    m_paramIsBytes.clear();
}

// --- sequences ---------------------------------------------------------------------------------

void TIBQuery::reread(const Params& params)
{
    if (Transaction->InTransaction())
        Transaction->Commit();
    Close();
    for (const auto& [name, value] : params)
        SetParam(name, value);
    Prepare();
    Open();
    Last();
    First();
}

void TIBQuery::write(const Params& params)
{
    Close();
    for (const auto& [name, value] : params)
        SetParam(name, value);
    Prepare();
    ExecSQL();
    if (Transaction->InTransaction())
        Transaction->Commit();
}

void TIBQuery::applyAndCommit()
{
    if (m_editing)
        Post();
    ApplyUpdates();
    if (Transaction->InTransaction())
        Transaction->Commit();
}

// --- steps -------------------------------------------------------------------------------------

void TIBQuery::Close()
{
    m_active = false;
    m_rows.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_editing = m_inserting = false;
    m_editBackup.reset();
    emit dataChanged();
}

bool TIBQuery::ausGehaltenem() const
{
    return m_gehalten && Transaction->Momentaufnahme && Transaction->InTransaction() &&
           m_gehalten->ansicht == Transaction->Ansicht() && m_gehalten->params == m_params;
}

void TIBQuery::Prepare()
{
    if (ausGehaltenem())
        return;
    // The transaction first: starting it may replace a connection that broke while idle.
    ITransaction* tra = Transaction->handle(zugriffFuer(m_positionalSql));
    IAttachment* att = Database->attachment();
    if (m_stmt)
        return;
    try {
        m_stmt = fb::call([&](auto* s) {
            return att->prepare(s, tra, 0, m_positionalSql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        });
    } catch (const fb::Error& e) {
        Database->pruefe(e);
        Transaction->verlustGemeldet();
        throw;
    }
}

void TIBQuery::Open()
{
    Close();
    if (ausGehaltenem()) {
        m_fieldNames = m_gehalten->fieldNames;
        m_rows = m_gehalten->rows;
    } else {
        bindAndRun(true);
        if (Transaction->Momentaufnahme && zugriffFuer(m_positionalSql) == TIBTransaction::Zugriff::Lesen) {
            Transaction->ansichtHalten();
            m_gehalten = Gehalten{Transaction->Ansicht(), m_params, m_fieldNames, m_rows};
        }
    }
    m_active = true;
    setCurrent(m_rows.empty() ? -1 : 0);
    emit dataChanged();
}

void TIBQuery::ExecSQL() { bindAndRun(false); }

int TIBQuery::RowsAffected() const
{
    if (m_rowsAffectedOffen && m_stmt) {
        try {
            m_rowsAffected = int(fb::call([&](auto* s) { return m_stmt->getAffectedRecords(s); }));
        } catch (const fb::Error& e) {
            Database->pruefe(e);
            Transaction->verlustGemeldet();
            throw;
        }
        m_rowsAffectedOffen = false;
    }
    return m_rowsAffected;
}

void TIBQuery::bindAndRun(bool wantCursor)
{
    ITransaction* tra = Transaction->handle(zugriffFuer(m_positionalSql));
    if (!m_stmt)
        Prepare();
    const unsigned stmtType = fb::call([&](auto* s) { return m_stmt->getType(s); });
    const bool liest = wantCursor && stmtType == isc_info_sql_stmt_select;
    if (!liest)
        tra = Transaction->handle(TIBTransaction::Zugriff::Schreiben);
    if (!m_stmt)
        Prepare(); // a read-only transaction that ended on a broken connection took the statement along
    IAttachment* att = Database->attachment();

    m_rowsAffected = 0;
    m_rowsAffectedOffen = false;
    IMessageMetadata* inMeta = fb::call([&](auto* s) { return m_stmt->getInputMetadata(s); });
    IMessageMetadata* outMeta = nullptr;
    IMetadataBuilder* builder = nullptr;
    IMessageMetadata* meta = nullptr;
    auto freigeben = [&] {
        fb::releaseQuietly(outMeta);
        fb::releaseQuietly(meta);
        fb::releaseQuietly(builder);
        fb::releaseQuietly(inMeta);
    };
    try {
        const unsigned count = fb::call([&](auto* s) { return inMeta->getCount(s); });
        builder = fb::call([&](auto* s) { return inMeta->getBuilder(s); });
        std::vector<unsigned> origType(count), origSub(count);
        for (unsigned i = 0; i < count; ++i) {
            origType[i] = fb::call([&](auto* s) { return inMeta->getType(s, i); }) & ~1u;
            origSub[i] = unsigned(fb::call([&](auto* s) { return inMeta->getSubType(s, i); }));
            const QString name = i < unsigned(m_paramOrder.size()) ? m_paramOrder[int(i)] : QString();
            const FieldValue v = m_params.value(name);
            if (origType[i] == SQL_BLOB) {
                fb::call([&](auto* s) { builder->setType(s, i, SQL_BLOB + 1); });
            } else {
                if (v && v->size() > kMaxTextParam)
                    throw fb::Error(QStringLiteral("Parameter '%1' ist %2 Bytes lang; erlaubt sind höchstens %3 Bytes")
                                        .arg(name)
                                        .arg(v->size())
                                        .arg(kMaxTextParam));
                fb::call([&](auto* s) { builder->setType(s, i, SQL_VARYING + 1); });
                fb::call([&](auto* s) { builder->setLength(s, i, unsigned(std::max<qsizetype>(v ? v->size() : 0, 1))); });
                fb::call([&](auto* s) { builder->setCharSet(s, i, 0); });
                fb::call([&](auto* s) { builder->setScale(s, i, 0); });
                fb::call([&](auto* s) { builder->setSubType(s, i, 0); });
            }
        }
        meta = fb::call([&](auto* s) { return builder->getMetadata(s); });
        const unsigned len = fb::call([&](auto* s) { return meta->getMessageLength(s); });
        std::vector<unsigned char> buf(std::max(len, 1u), 0);
        for (unsigned i = 0; i < count; ++i) {
            const QString name = i < unsigned(m_paramOrder.size()) ? m_paramOrder[int(i)] : QString();
            const FieldValue v = m_params.value(name);
            const unsigned off = fb::call([&](auto* s) { return meta->getOffset(s, i); });
            const unsigned nullOff = fb::call([&](auto* s) { return meta->getNullOffset(s, i); });
            const bool textColumn = isTextType(origType[i]) || (origType[i] == SQL_BLOB && origSub[i] == 1);
            // Empty text for a column that is not a text column is NULL.
            const bool isNull = !v || (v->isEmpty() && !textColumn);
            *reinterpret_cast<short*>(&buf[nullOff]) = isNull ? -1 : 0;
            if (isNull)
                continue;
            if (origType[i] == SQL_BLOB) {
                const ISC_QUAD id = writeBlob(att, tra, *v);
                std::memcpy(&buf[off], &id, sizeof id);
            } else {
                const unsigned short n = static_cast<unsigned short>(v->size());
                std::memcpy(&buf[off], &n, sizeof n);
                std::memcpy(&buf[off + sizeof n], v->constData(), n);
            }
        }

        outMeta = fb::call([&](auto* s) { return m_stmt->getOutputMetadata(s); });
        if (liest) {
            IResultSet* rs = fb::call([&](auto* s) { return m_stmt->openCursor(s, tra, meta, buf.data(), outMeta, 0); });
            fetchAll(rs, outMeta);
            m_rowsAffected = int(m_rows.size());
            m_rowsAffectedOffen = false;
        } else {
            const unsigned outLen = fb::call([&](auto* s) { return outMeta->getMessageLength(s); });
            std::vector<unsigned char> outBuf(std::max(outLen, 1u), 0);
            fb::call([&](auto* s) { m_stmt->execute(s, tra, meta, buf.data(), outMeta, outBuf.data()); });
            Transaction->markiereGeschrieben();
            m_rowsAffectedOffen = true;
        }
    } catch (const fb::Error& e) {
        freigeben();
        // A broken connection is dropped here, once, and reported by this error alone.
        Database->pruefe(e);
        Transaction->verlustGemeldet();
        throw;
    } catch (...) {
        freigeben();
        throw;
    }
    freigeben();
}

void TIBQuery::fetchAll(IResultSet* rs, IMessageMetadata* meta)
{
    fb::Status st;
    const unsigned count = meta->getCount(&st);
    m_fieldNames.clear();
    std::vector<Column> cols(count);
    for (unsigned i = 0; i < count; ++i) {
        m_fieldNames << QString::fromUtf8(meta->getAlias(&st, i)).toUpper();
        cols[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                   meta->getScale(&st, i), meta->getLength(&st, i)};
    }
    const unsigned len = meta->getMessageLength(&st);
    st.check();
    std::vector<unsigned char> buf(std::max(len, 1u), 0);
    try {
        for (;;) {
            const int r = rs->fetchNext(&st, buf.data());
            st.check();
            if (r != IStatus::RESULT_OK)
                break;
            Row row;
            row.values.reserve(count);
            for (const Column& c : cols)
                row.values.push_back(readValue(c, buf.data()));
            m_rows.push_back(std::move(row));
        }
    } catch (...) {
        rs->release();
        m_rows.clear();
        throw;
    }
    // Every row is in memory now; the transaction stays open until the next re-read.
    rs->close(&st);
    if (st.failed())
        rs->release();
}

FieldValue TIBQuery::readValue(const Column& col, const unsigned char* buf)
{
    const unsigned type = col.type;
    const int scale = col.scale;
    const unsigned length = col.length;
    if (*reinterpret_cast<const short*>(buf + col.nullOffset))
        return std::nullopt;
    const unsigned char* p = buf + col.offset;
    switch (type) {
    case SQL_TEXT:
        return QByteArray(reinterpret_cast<const char*>(p), int(length));
    case SQL_VARYING: {
        unsigned short n = 0;
        std::memcpy(&n, p, sizeof n);
        return QByteArray(reinterpret_cast<const char*>(p + 2), n);
    }
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, p, sizeof v);
        return decimalText(v, scale).toUtf8();
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return decimalText(v, scale).toUtf8();
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, p, sizeof v);
        return decimalText(v, scale).toUtf8();
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return QByteArray::number(double(v), 'g', 7);
    }
    case SQL_DOUBLE: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return QByteArray::number(v, 'g', 15);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return decodeDate(d).toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return decodeTime(t).toString(QStringLiteral("HH:mm:ss")).toUtf8();
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        const QString d = decodeDate(ts.timestamp_date).toString(QStringLiteral("dd.MM.yyyy"));
        // A timestamp at midnight reads as its date alone.
        if (ts.timestamp_time == 0)
            return d.toUtf8();
        return (d + QLatin1Char(' ') + decodeTime(ts.timestamp_time).toString(QStringLiteral("HH:mm:ss"))).toUtf8();
    }
    case SQL_BOOLEAN:
        return *p ? QByteArray("True") : QByteArray("False");
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        return readBlob(Database->attachment(), Transaction->handle(TIBTransaction::Zugriff::Lesen), id);
    }
    default:
        throw fb::Error(QStringLiteral("Nicht unterstützter Feldtyp %1").arg(type));
    }
}

// --- rows --------------------------------------------------------------------------------------

void TIBQuery::setCurrent(int row)
{
    m_cur = row;
    m_bof = m_eof = m_rows.empty();
}

void TIBQuery::First()
{
    setCurrent(m_rows.empty() ? -1 : 0);
    m_bof = true;
}

void TIBQuery::Last()
{
    setCurrent(m_rows.empty() ? -1 : int(m_rows.size()) - 1);
    m_eof = true;
}

void TIBQuery::Next()
{
    if (m_cur + 1 < int(m_rows.size())) {
        ++m_cur;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TIBQuery::Prior()
{
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void TIBQuery::SetRecNo(int row)
{
    if (row >= 0 && row < int(m_rows.size())) {
        m_cur = row;
        m_bof = m_eof = false;
    }
}

bool TIBQuery::Locate(const QString& field, const QString& value)
{
    const int c = FieldIndex(field);
    if (c < 0)
        return false;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (FieldAt(r, c) == value) {
            SetRecNo(r);
            return true;
        }
    }
    return false;
}

int TIBQuery::FieldIndex(const QString& name) const { return int(m_fieldNames.indexOf(name.toUpper())); }

const FieldValue* TIBQuery::cell(const QString& name) const
{
    const int c = FieldIndex(name);
    if (c < 0 && !m_fieldNames.isEmpty())
        throw fb::Error(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    if (c < 0 || m_cur < 0 || m_cur >= int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(m_cur)].values[size_t(c)];
}

QString TIBQuery::Field(const QString& name) const
{
    const FieldValue* v = cell(name);
    return v && *v ? QString::fromUtf8(**v) : QString();
}

QByteArray TIBQuery::FieldBytes(const QString& name) const
{
    const FieldValue* v = cell(name);
    return v && *v ? **v : QByteArray();
}

bool TIBQuery::FieldIsNull(const QString& name) const
{
    const FieldValue* v = cell(name);
    return !v || !*v;
}

QString TIBQuery::FieldAt(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_fieldNames.size())
        return {};
    const FieldValue& v = m_rows[size_t(row)].values[size_t(column)];
    return v ? QString::fromUtf8(*v) : QString();
}

// --- cached edit -------------------------------------------------------------------------------

void TIBQuery::Edit()
{
    if (m_editing || m_cur < 0)
        return;
    m_editing = true;
    m_inserting = false;
    m_editBackup = m_rows[size_t(m_cur)];
}

void TIBQuery::Insert() { insertRowAt(m_cur < 0 ? 0 : m_cur); }

void TIBQuery::Append() { insertRowAt(int(m_rows.size())); }

void TIBQuery::insertRowAt(int at)
{
    if (m_editing)
        Post();
    Row row;
    row.values.resize(size_t(m_fieldNames.size()));
    row.state = RowState::Inserted;
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_cur = at;
    m_bof = m_eof = false;
    m_editing = true;
    m_inserting = true;
    m_editBackup.reset();
    emit dataChanged();
}

void TIBQuery::SetField(const QString& name, const QString& text)
{
    SetFieldBytes(name, text.toUtf8());
}

void TIBQuery::SetFieldBytes(const QString& name, const QByteArray& bytes)
{
    const int c = FieldIndex(name);
    if (c < 0)
        throw fb::Error(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    if (m_cur < 0)
        throw fb::Error(QStringLiteral("Keine Zeile zum Bearbeiten"));
    if (!m_editing)
        Edit();
    m_rows[size_t(m_cur)].values[size_t(c)] = bytes;
}

void TIBQuery::Post()
{
    if (!m_editing)
        return;
    Row& row = m_rows[size_t(m_cur)];
    if (!m_inserting && row.state == RowState::Unchanged) {
        row.old = m_editBackup->values;
        row.state = RowState::Modified;
    }
    m_editing = m_inserting = false;
    m_editBackup.reset();
    emit dataChanged();
}

void TIBQuery::Cancel()
{
    if (!m_editing)
        return;
    if (m_inserting) {
        m_rows.erase(m_rows.begin() + m_cur);
        setCurrent(m_rows.empty() ? -1 : std::min(m_cur, int(m_rows.size()) - 1));
    } else {
        m_rows[size_t(m_cur)] = *m_editBackup;
    }
    m_editing = m_inserting = false;
    m_editBackup.reset();
    emit dataChanged();
}

void TIBQuery::Delete()
{
    if (m_cur < 0)
        return;
    if (m_editing)
        Cancel();
    Row& row = m_rows[size_t(m_cur)];
    if (row.state != RowState::Inserted) {
        if (row.state == RowState::Unchanged)
            row.old = row.values;
        row.state = RowState::Deleted;
    } else {
        m_rows.erase(m_rows.begin() + m_cur);
        setCurrent(m_rows.empty() ? -1 : std::min(m_cur, int(m_rows.size()) - 1));
    }
    emit dataChanged();
}

bool TIBQuery::UpdatesPending() const
{
    for (const Row& r : m_rows)
        if (r.state != RowState::Unchanged)
            return true;
    return m_editing;
}

void TIBQuery::ApplyUpdates()
{
    if (!UpdateObject)
        throw fb::Error(QStringLiteral("Kein Update-Objekt für zwischengespeicherte Änderungen"));
    for (Row& row : m_rows) {
        QString sql;
        switch (row.state) {
        case RowState::Unchanged: continue;
        case RowState::Modified: sql = UpdateObject->ModifySQL; break;
        case RowState::Inserted: sql = UpdateObject->InsertSQL; break;
        case RowState::Deleted: sql = UpdateObject->DeleteSQL; break;
        }
        TIBQuery stmt(Database, Transaction, sql);
        for (const QString& p : stmt.ParamNames()) {
            const bool old = p.startsWith(QLatin1String("OLD_"));
            const int c = FieldIndex(old ? p.mid(4) : p);
            if (c < 0) {
                stmt.SetParamNull(p);
                continue;
            }
            const std::vector<FieldValue>& src = old && !row.old.empty() ? row.old : row.values;
            const FieldValue& v = src[size_t(c)];
            if (v)
                stmt.SetParamBytes(p, *v);
            else
                stmt.SetParamNull(p);
        }
        stmt.ExecSQL();
    }
    std::erase_if(m_rows, [](const Row& r) { return r.state == RowState::Deleted; });
    for (Row& r : m_rows) {
        r.state = RowState::Unchanged;
        r.old.clear();
    }
    if (m_cur >= int(m_rows.size()))
        setCurrent(m_rows.empty() ? -1 : int(m_rows.size()) - 1);
    emit dataChanged();
}

// ---------------------------------------------------------------------------------------------

TIBStoredProc::TIBStoredProc(TIBDatabase* db, TIBTransaction* tr, const QString& name, QObject* owner)
    : QObject(owner), Database(db), Transaction(tr), StoredProcName(name)
{
}

int TIBStoredProc::inputCount()
{
    if (m_inputs < 0) {
        TIBQuery q(Database, Transaction,
                   QStringLiteral("select count(*) from rdb$procedure_parameters "
                                  "where rdb$procedure_name = :name and rdb$parameter_type = 0"));
        q.SetParam(QStringLiteral("name"), StoredProcName.toUpper());
        q.Open();
        m_inputs = q.FieldAt(0, 0).toInt();
    }
    return m_inputs;
}

void TIBStoredProc::ExecProc()
{
    QString sql = QStringLiteral("execute procedure ") + StoredProcName;
    const int n = inputCount();
    if (n > 0) {
        QStringList nulls;
        for (int i = 0; i < n; ++i)
            nulls << QStringLiteral("null");
        sql += QLatin1Char('(') + nulls.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (!m_aufruf || m_aufruf->Database != Database || m_aufruf->Transaction != Transaction || m_aufruf->SQL() != sql)
        m_aufruf = std::make_unique<TIBQuery>(Database, Transaction, sql);
    m_aufruf->ExecSQL();
}

void TIBStoredProc::execute()
{
    ExecProc();
    if (Transaction->InTransaction())
        Transaction->Commit();
}
