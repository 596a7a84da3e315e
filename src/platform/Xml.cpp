/*
 * Wraps libxml2 trees for building, reading and writing XML and for checking documents against a
 * schema. Bytes become a Document through parse, which yields a null document on bad input and
 * puts the reasons in a message list; Node handles then walk or extend the tree without owning it.
 * A Schema is compiled from such a document and keeps it. Failures of the library itself and
 * writes to a null node are thrown as Error. Library messages reach the lists through collect,
 * which ErrorCollector installs around a single library call.
 */
#include "Xml.h"

#include <QFile>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <mutex>

namespace xml {

namespace {

// The pointer leads into b and ends with it, so callers keep the QByteArray in a variable until
// the library call is over.
const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

QString fromX(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// Nothing outside the text handed to the parser is ever read: no DTD, no entity, no include.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The entity loader is a setting of the whole process, so other libxml2 use in the program is
// refused external files as well.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    });
}

QString formatError(const xmlError* e)
{
    QString msg = QString::fromUtf8(e->message ? e->message : "").trimmed();
    if (e->line > 0)
        msg = QStringLiteral("Zeile %1: %2").arg(e->line).arg(msg);
    return msg;
}

void collect(void* user, xmlErrorPtr e)
{
    if (user && e)
        static_cast<QStringList*>(user)->append(formatError(e));
}

// Routes the library's messages of this thread into a list while it lives, instead of stderr.
class ErrorCollector {
public:
    explicit ErrorCollector(QStringList* list) { xmlSetStructuredErrorFunc(list, collect); }
    // Clears the handler instead of restoring an earlier one, so collectors must not be nested:
    // the end of the inner one would also end the outer one's collecting.
    ~ErrorCollector() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;
};

struct ParseState {
    bool doctype = false;
};

// A document type is where entities are declared; such a document is refused before any
// declaration is read.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // The parser context is its own SAX user data here, and _private leads back to the ParseState
    // of the running parse. The flag lets parse tell this stop from an ordinary syntax error.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (auto* state = static_cast<ParseState*>(ctxt->_private))
        state->doctype = true;
    xmlStopParser(ctxt);
}

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

} // namespace

// ---------------------------------------------------------------- Node

QString Node::name() const { return m_node ? fromX(m_node->name) : QString(); }

QString Node::prefix() const { return m_node && m_node->ns ? fromX(m_node->ns->prefix) : QString(); }

// The child takes over the parent's namespace, as libxml2 does when none is given. Empty text
// creates no text node.
Node Node::addElement(const QString& name, const QString& text)
{
    if (!m_node)
        throw Error("Element ohne Elternknoten");
    const QByteArray n = name.toUtf8();
    const QByteArray t = text.toUtf8();
    // The text child is escaped when written.
    xmlNodePtr child = xmlNewTextChild(m_node, nullptr, X(n), text.isEmpty() ? nullptr : X(t));
    if (!child)
        throw Error("Element kann nicht angelegt werden: " + name.toStdString());
    return Node(child);
}

// Gets or creates the child. On a null node the lookup finds nothing and addElement throws.
Node Node::element(const QString& name)
{
    Node found = firstElement(name);
    return found.isNull() ? addElement(name) : found;
}

// Looks at direct children, not deeper, and compares the local name, so a prefix in the document
// plays no part.
Node Node::firstElement(const QString& name) const
{
    if (!m_node)
        return Node();
    for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && fromX(c->name) == name)
            return Node(c);
    return Node();
}

QList<Node> Node::elements() const
{
    QList<Node> list;
    if (m_node)
        for (xmlNodePtr c = m_node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                list.append(Node(c));
    return list;
}

void Node::setAttribute(const QString& name, const QString& value)
{
    if (!m_node)
        throw Error("Attribut ohne Element");
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    // An attribute that already has this name gets the new value.
    if (!xmlSetProp(m_node, X(n), X(v)))
        throw Error("Attribut kann nicht gesetzt werden: " + name.toStdString());
}

QString Node::attribute(const QString& name) const
{
    // Searches the list built by attributes(), so names carry their prefix and a namespace
    // declaration can be asked for as "xmlns". A missing attribute gives empty text.
    for (const auto& [n, v] : attributes())
        if (n == name)
            return v;
    return {};
}

QList<std::pair<QString, QString>> Node::attributes() const
{
    QList<std::pair<QString, QString>> list;
    if (!m_node)
        return list;
    // libxml2 keeps namespace declarations apart from the ordinary attributes; they are listed
    // first here.
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next)
        list.append({ns->prefix ? QStringLiteral("xmlns:") + fromX(ns->prefix) : QStringLiteral("xmlns"), fromX(ns->href)});
    for (xmlAttrPtr a = m_node->properties; a; a = a->next) {
        QString n = fromX(a->name);
        if (a->ns && a->ns->prefix)
            n = fromX(a->ns->prefix) + QLatin1Char(':') + n;
        // Joins the text nodes of the value with entities replaced. The string belongs to the
        // caller, hence the xmlFree.
        xmlChar* v = xmlNodeListGetString(m_node->doc, a->children, 1);
        list.append({n, fromX(v)});
        xmlFree(v);
    }
    return list;
}

QString Node::text() const
{
    if (!m_node)
        return {};
    // Includes the text of nested elements: an element holding x and then a child holding y gives
    // "xy".
    xmlChar* c = xmlNodeGetContent(m_node);
    const QString s = fromX(c);
    xmlFree(c);
    return s;
}

// ---------------------------------------------------------------- Document

Document::Document()
{
    initLibrary();
    m_doc = xmlNewDoc(BAD_CAST "1.0");
    if (!m_doc)
        throw Error("XML-Dokument kann nicht angelegt werden");
}

Document::~Document()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

// The tree stays at its address, so Node handles made before the move keep working. The source
// becomes null and its destructor frees nothing.
Document::Document(Document&& o) noexcept : m_doc(o.m_doc) { o.m_doc = nullptr; }

Document& Document::operator=(Document&& o) noexcept
{
    if (this != &o) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = o.m_doc;
        o.m_doc = nullptr;
    }
    return *this;
}

Node Document::createRoot(const QString& name)
{
    if (!m_doc)
        throw Error("Kein XML-Dokument");
    const QByteArray n = name.toUtf8();
    xmlNodePtr root = xmlNewDocNode(m_doc, nullptr, X(n), nullptr);
    if (!root)
        throw Error("Wurzelelement kann nicht angelegt werden");
    // libxml2 unlinks the former root and returns it without freeing it. Node handles into the old
    // tree are invalid after this.
    if (xmlNodePtr old = xmlDocSetRootElement(m_doc, root))
        xmlFreeNode(old);
    return Node(root);
}

Node Document::root() const { return Node(m_doc ? xmlDocGetRootElement(m_doc) : nullptr); }

QByteArray Document::toByteArray(bool indent) const
{
    if (!m_doc)
        return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &mem, &size, "UTF-8", indent ? 1 : 0);
    if (!mem)
        throw Error("XML-Dokument kann nicht geschrieben werden");
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

// Returns a null document for malformed input or a document type, and throws if no parser can be
// created. Without a list from the caller the messages go to a local one and are dropped, which
// still keeps them off stderr.
Document Document::parse(const QByteArray& data, QStringList* messages)
{
    initLibrary();
    QStringList own;
    QStringList* list = messages ? messages : &own;
    std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw Error("XML-Parser kann nicht angelegt werden");
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->externalSubset = refuseDoctype;
    xmlDocPtr doc = nullptr;
    {
        ErrorCollector errors(list);
        doc = xmlCtxtReadMemory(ctxt.get(), data.constData(), int(data.size()), nullptr, nullptr, XML_PARSE_NONET);
    }
    // Tested before well-formedness, so that a refused document type gets its own message whatever
    // state the stopped parser left behind.
    if (state.doctype) {
        if (doc)
            xmlFreeDoc(doc);
        list->append(QStringLiteral("Dokumenttyp-Deklarationen sind nicht erlaubt"));
        return Document(static_cast<xmlDocPtr>(nullptr));
    }
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return Document(doc);
}

// An unreadable file gives a null document and a message, just as bad XML does, whereas
// Schema::load throws.
Document Document::load(const QString& path, QStringList* messages)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (messages)
            messages->append(QStringLiteral("Datei kann nicht gelesen werden: ") + path);
        initLibrary();
        return Document(static_cast<xmlDocPtr>(nullptr));
    }
    return parse(f.readAll(), messages);
}

// ---------------------------------------------------------------- Schema

namespace {
struct SchemaParserDeleter {
    void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); }
};
struct ValidCtxtDeleter {
    void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); }
};
} // namespace

std::unique_ptr<Schema> Schema::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(("XML-Schema kann nicht gelesen werden: " + path).toStdString());
    return fromBytes(f.readAll());
}

// Parses the bytes under the same ban on document types as any other document, then compiles the
// tree. Each failing step throws.
std::unique_ptr<Schema> Schema::fromBytes(const QByteArray& data)
{
    QStringList messages;
    Document source = Document::parse(data, &messages);
    if (source.isNull())
        throw Error(("XML-Schema ist kein gültiges XML: " + messages.join(QStringLiteral("; "))).toStdString());
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter> pctxt(xmlSchemaNewDocParserCtxt(source.raw()));
    if (!pctxt)
        throw Error("XML-Schema kann nicht gelesen werden");
    xmlSchemaSetParserStructuredErrors(pctxt.get(), collect, &messages);
    xmlSchemaPtr compiled = nullptr;
    {
        ErrorCollector errors(&messages);
        compiled = xmlSchemaParse(pctxt.get());
    }
    if (!compiled)
        throw Error(("XML-Schema kann nicht übersetzt werden: " + messages.join(QStringLiteral("; "))).toStdString());
    auto schema = std::unique_ptr<Schema>(new Schema(compiled));
    // The compiled schema points into the source tree, which xmlSchemaNewDocParserCtxt leaves in
    // the caller's hands, so the tree must live as long as the schema. Moving the Document keeps
    // the tree's address, and ~Schema frees the compiled schema in its body, before the members
    // go.
    schema->m_source = std::make_unique<Document>(std::move(source));
    return schema;
}

bool Schema::declaresRoot(const QString& name) const
{
    // The compiled schema keeps its global elements by name; the namespace is the element's own.
    const QByteArray n = name.toUtf8();
    const auto* e = static_cast<const xmlSchemaElement*>(xmlHashLookup(m_schema->elemDecl, reinterpret_cast<const xmlChar*>(n.constData())));
    // A global element that belongs to a target namespace does not count, even if its name
    // matches.
    return e && !e->targetNamespace;
}

Schema::~Schema()
{
    if (m_schema)
        xmlSchemaFree(m_schema);
}

ValidationResult Schema::validate(const Document& doc) const
{
    ValidationResult r;
    if (doc.isNull()) {
        r.messages.append(QStringLiteral("Das XML-Dokument ist nicht wohlgeformt"));
        return r;
    }
    std::unique_ptr<xmlSchemaValidCtxt, ValidCtxtDeleter> vctxt(xmlSchemaNewValidCtxt(m_schema));
    if (!vctxt)
        throw Error("XML-Validierung kann nicht angelegt werden");
    xmlSchemaSetValidStructuredErrors(vctxt.get(), collect, &r.messages);
    int rc = 0;
    {
        ErrorCollector errors(&r.messages);
        rc = xmlSchemaValidateDoc(vctxt.get(), doc.raw());
    }
    // A negative result means the validator itself failed, 0 a valid document, and a positive
    // number an invalid one, whose reasons are in r.messages.
    if (rc < 0)
        throw Error(("XML-Validierung ist fehlgeschlagen: " + r.messages.join(QStringLiteral("; "))).toStdString());
    r.valid = rc == 0;
    return r;
}

} // namespace xml
