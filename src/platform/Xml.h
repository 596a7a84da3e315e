#pragma once
// XML documents over libxml2: built with the tree API and serialised, parsed without network
// access, without a document type (so no entity can be declared, read from a file or expanded),
// and validated against an XML Schema with every message collected.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

struct _xmlDoc;
struct _xmlNode;
struct _xmlSchema;

namespace xml {

// A call of the XML library that failed (a schema that cannot be compiled, a broken document).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Node {
public:
    Node() = default;
    explicit Node(_xmlNode* n) : m_node(n) {}
    bool isNull() const { return m_node == nullptr; }
    QString name() const;
    // The namespace prefix the element is written with (empty when none); an undeclared prefix
    // stays part of the name.
    QString prefix() const;

    // Appends a child element, with text when given.
    Node addElement(const QString& name, const QString& text = {});
    // The first child element of that name, created at the end when missing.
    Node element(const QString& name);
    // The first child element of that name, or a null node.
    Node firstElement(const QString& name) const;
    QList<Node> elements() const;

    // Attributes are written in the order they are set; a prefixed name is kept as written.
    void setAttribute(const QString& name, const QString& value);
    QString attribute(const QString& name) const;
    // (name, value) of every attribute and namespace declaration, in document order of the tree.
    QList<std::pair<QString, QString>> attributes() const;

    QString text() const;

private:
    _xmlNode* m_node = nullptr;
};

class Document {
public:
    // An empty document, version "1.0".
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isNull() const { return m_doc == nullptr; }
    Node createRoot(const QString& name);
    Node root() const;

    // The document as text in UTF-8 with its declaration; nodes indented when asked.
    QByteArray toByteArray(bool indent = true) const;

    // Parses untrusted text: a document type declaration is refused, nothing is fetched.
    // A null document and the parser's messages when it is not well-formed or refused.
    static Document parse(const QByteArray& data, QStringList* messages = nullptr);
    static Document load(const QString& path, QStringList* messages = nullptr);

    _xmlDoc* raw() const { return m_doc; }

private:
    explicit Document(_xmlDoc* doc) : m_doc(doc) {}
    _xmlDoc* m_doc = nullptr;
};

struct ValidationResult {
    bool valid = false;
    QStringList messages;
};

class Schema {
public:
    // Compiles the schema in the file; throws Error with the library's messages when it cannot.
    static std::unique_ptr<Schema> load(const QString& path);
    static std::unique_ptr<Schema> fromBytes(const QByteArray& data);
    ~Schema();
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    // Validates a document; a null document is invalid. Throws Error when the validation could not run.
    ValidationResult validate(const Document& doc) const;
    // Whether the schema declares a global element of that name in no namespace: one a document's
    // root without a namespace can be.
    bool declaresRoot(const QString& name) const;

private:
    explicit Schema(_xmlSchema* s) : m_schema(s) {}
    _xmlSchema* m_schema;
    // The compiled schema keeps pointers into its source document.
    std::unique_ptr<Document> m_source;
};

} // namespace xml
