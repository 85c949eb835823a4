// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HelpPageCheck.h"

#include "platform/FileIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

namespace help {

namespace {

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const char *each) { return name == QLatin1String(each); });
}

// These have no content and no end tag; startTag leaves them out of m_open, or each would deepen
// the page for good.
bool isVoid(const QString &name)
{
    return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                          "meta", "param", "source", "track", "wbr"});
}

// Elements before which an open paragraph ends.
bool endsParagraph(const QString &name)
{
    return isOneOf(name, {"address", "article", "aside", "blockquote", "center", "dd",     "dir",
                          "div",     "dl",      "dt",    "fieldset",   "figure", "footer", "form",
                          "h1",      "h2",      "h3",    "h4",         "h5",     "h6",     "header",
                          "hr",      "li",      "main",  "menu",       "nav",    "ol",     "p",
                          "pre",     "section", "table", "ul"});
}

// The search for an open paragraph stops at these: a div inside an object leaves the paragraph
// around the object open.
bool isScopeBoundary(const QString &name)
{
    return isOneOf(name, {"table", "td", "th", "caption", "html", "button", "object"});
}

// Asks the reader for the size alone, not for the decoded picture. Data that no reader knows gives
// an invalid size, which pixelsOf counts as 0. The buffer must get its data before it is opened;
// QBuffer refuses setData() on an open one.
QSize imageHeaderSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

// Multiplied in 64 bits: 100000 x 100000 is ten thousand million, too much for a 32-bit int.
std::int64_t pixelsOf(const QSize &size)
{
    return size.isValid() ? std::int64_t(size.width()) * size.height() : 0;
}

// The elements open at the scanner's place, as an HTML reader closes the ones whose end tag may
// be left out (a paragraph, a list item, a table cell or row).
class Scanner
{
public:
    Scanner(const QString &text, const QString &folder, const PageLimits &limits)
        : m_text(text)
        , m_folder(folder)
        , m_limits(limits)
    {}

    Refusal run(PageMeasure &measure);

private:
    void startTag(const QString &name, const QList<std::pair<QString, QString>> &attributes);
    void endTag(const QString &name);
    // Closes the innermost open element named in `names`, if one is open below every element of
    // `stops`.
    void closeOpen(std::initializer_list<const char *> names,
                   std::initializer_list<const char *> stops);
    void closeParagraph();
    void popTo(std::size_t index);
    void image(const QString &source);
    void styleImages(const QString &style);
    // The first reason wins. Refusing does not unwind the call under way, but run() stops before
    // the next tag.
    void refuse(Refusal refusal)
    {
        if (m_refusal == Refusal::None)
            m_refusal = refusal;
    }
    qsizetype skipPast(qsizetype from, const QString &end) const;

    // A reference: the text must outlive the scanner.
    const QString &m_text;
    QString m_folder;
    PageLimits m_limits;
    // Outermost first; the size is the nesting depth. Void elements never enter.
    std::vector<QString> m_open;
    // The number of "table" entries in m_open: startTag raises it, popTo lowers it.
    int m_tables = 0;
    PageMeasure m_measure;
    Refusal m_refusal = Refusal::None;
    // Sizes by the source as the page writes it, so that an image used many times is read once.
    // Failures are kept too, as invalid sizes.
    QHash<QString, QSize> m_sizes;
};

qsizetype Scanner::skipPast(qsizetype from, const QString &end) const
{
    // Without the end mark the rest of the text counts as skipped, so that the scan ends rather
    // than begin again inside it.
    const qsizetype at = m_text.indexOf(end, from, Qt::CaseInsensitive);
    return at < 0 ? m_text.size() : at + end.size();
}

// Walks from "<" to "<" without building a tree, and hands each tag to startTag or endTag, which
// keep m_open. The first limit passed ends the walk. `measure` is filled in either case, but after
// a refusal it covers just the part read so far.
Refusal Scanner::run(PageMeasure &measure)
{
    const qsizetype n = m_text.size();
    qsizetype i = 0;
    while (m_refusal == Refusal::None) {
        i = m_text.indexOf(QLatin1Char('<'), i);
        if (i < 0 || i + 1 >= n)
            break;
        const QChar next = m_text.at(i + 1);
        // Tested before the other forms that begin with "<!", because a comment may hold a ">"
        // before its real end.
        if (m_text.mid(i, 4) == QLatin1String("<!--")) {
            i = skipPast(i + 4, QStringLiteral("-->"));
            continue;
        }
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            i = skipPast(i + 2, QStringLiteral(">"));
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        qsizetype p = i + (closing ? 2 : 1);
        // A tag name begins with a letter, so "a < b" and "<3" stay text.
        if (p >= n || !m_text.at(p).isLetter()) {
            ++i; // a "<" of the text
            continue;
        }
        const qsizetype nameStart = p;
        while (p < n && (m_text.at(p).isLetterOrNumber() || m_text.at(p) == QLatin1Char('-') ||
                         m_text.at(p) == QLatin1Char(':')))
            ++p;
        const QString name = m_text.mid(nameStart, p - nameStart).toLower();
        QList<std::pair<QString, QString>> attributes;
        bool selfClosing = false;
        while (p < n && m_text.at(p) != QLatin1Char('>')) {
            const QChar c = m_text.at(p);
            if (c.isSpace()) {
                ++p;
                continue;
            }
            if (c == QLatin1Char('/')) {
                selfClosing = p + 1 < n && m_text.at(p + 1) == QLatin1Char('>');
                ++p;
                continue;
            }
            // A stray "=" gives an empty name here, but it is stepped over below with its value,
            // so each round moves forward; the nameless value is dropped.
            const qsizetype attributeStart = p;
            while (p < n && !m_text.at(p).isSpace() && m_text.at(p) != QLatin1Char('=') &&
                   m_text.at(p) != QLatin1Char('>') && m_text.at(p) != QLatin1Char('/'))
                ++p;
            const QString attribute = m_text.mid(attributeStart, p - attributeStart).toLower();
            while (p < n && m_text.at(p).isSpace())
                ++p;
            QString value;
            if (p < n && m_text.at(p) == QLatin1Char('=')) {
                ++p;
                while (p < n && m_text.at(p).isSpace())
                    ++p;
                if (p < n &&
                    (m_text.at(p) == QLatin1Char('"') || m_text.at(p) == QLatin1Char('\''))) {
                    const QChar quote = m_text.at(p);
                    const qsizetype end = m_text.indexOf(quote, p + 1);
                    const qsizetype stop = end < 0 ? n : end;
                    value = m_text.mid(p + 1, stop - p - 1);
                    p = end < 0 ? n : end + 1;
                } else {
                    const qsizetype valueStart = p;
                    while (p < n && !m_text.at(p).isSpace() && m_text.at(p) != QLatin1Char('>'))
                        ++p;
                    value = m_text.mid(valueStart, p - valueStart);
                }
            }
            if (!attribute.isEmpty())
                attributes.append({attribute, value});
        }
        i = p + 1;
        if (closing) {
            endTag(name);
            continue;
        }
        startTag(name, attributes);
        if (selfClosing && !isVoid(name) && !m_open.empty() && m_open.back() == name)
            popTo(m_open.size() - 1);
        // The content is not markup: a "<" in a script must not open elements. The scan goes on
        // after the name in the end tag, and endTag takes the element off; the ">" left over is
        // passed as text.
        if (name == QLatin1String("style") || name == QLatin1String("script")) {
            const qsizetype end = skipPast(i, QStringLiteral("</") + name);
            if (name == QLatin1String("style"))
                styleImages(m_text.mid(i, end - i));
            i = end;
            endTag(name);
        }
    }
    measure = m_measure;
    return m_refusal;
}

// Keeps the outermost `index` elements: with 5 open, popTo(2) drops three, the innermost first.
// Elements are removed nowhere else, which keeps m_tables right.
void Scanner::popTo(std::size_t index)
{
    while (m_open.size() > index) {
        if (m_open.back() == QLatin1String("table"))
            --m_tables;
        m_open.pop_back();
    }
}

// Searches from the innermost outwards. The names are tested before the stops, and closing one
// also closes what is open inside it. With ul, li, b open, a new li closes b and li; with ul, li,
// ul open, the inner ul stops the search and the outer li stays.
void Scanner::closeOpen(std::initializer_list<const char *> names,
                        std::initializer_list<const char *> stops)
{
    for (std::size_t at = m_open.size(); at-- > 0;) {
        if (isOneOf(m_open[at], names)) {
            popTo(at);
            return;
        }
        if (isOneOf(m_open[at], stops))
            return;
    }
}

void Scanner::closeParagraph()
{
    for (std::size_t at = m_open.size(); at-- > 0;) {
        if (m_open[at] == QLatin1String("p")) {
            popTo(at);
            return;
        }
        if (isScopeBoundary(m_open[at]))
            return;
    }
}

// The order matters: implied ends are closed first, so that the element is measured at its real
// depth; then attributes and images are measured, and only then is the element pushed.
void Scanner::startTag(const QString &name, const QList<std::pair<QString, QString>> &attributes)
{
    if (endsParagraph(name))
        closeParagraph();
    // Pages may leave these end tags out. Without the rules below, 300 list items in a row would
    // look like 300 levels of nesting.
    if (name == QLatin1String("li"))
        closeOpen({"li"}, {"ul", "ol", "table", "td", "th"});
    else if (name == QLatin1String("dt") || name == QLatin1String("dd"))
        closeOpen({"dt", "dd"}, {"dl", "table", "td", "th"});
    else if (name == QLatin1String("td") || name == QLatin1String("th"))
        closeOpen({"td", "th"}, {"table", "tr"});
    else if (name == QLatin1String("tr"))
        closeOpen({"tr"}, {"table"});
    else if (isOneOf(name, {"thead", "tbody", "tfoot"}))
        closeOpen({"thead", "tbody", "tfoot"}, {"table"});
    else if (name == QLatin1String("option"))
        closeOpen({"option"}, {"select"});

    for (const auto &[attribute, value] : attributes) {
        if (attribute == QLatin1String("style"))
            styleImages(value);
        else if (attribute == QLatin1String("background"))
            image(value);
        else if ((attribute == QLatin1String("colspan") || attribute == QLatin1String("rowspan")) &&
                 isOneOf(name, {"td", "th"})) {
            // The leading digits, as a reader takes them; a huge number is huge.
            qsizetype digits = 0;
            const QString trimmed = value.trimmed();
            while (digits < trimmed.size() && trimmed.at(digits).isDigit())
                ++digits;
            bool ok = false;
            // Nine digits at most reach toInt, and 999999999 still fits an int. "12px" gives 12,
            // "abc" gives 0, and ten digits or more count as the largest int.
            const int span = trimmed.left(std::min<qsizetype>(digits, 9)).toInt(&ok);
            const int measured = digits > 9 ? std::numeric_limits<int>::max() : ok ? span : 0;
            m_measure.cellSpan = std::max(m_measure.cellSpan, measured);
            if (measured > m_limits.cellSpan)
                refuse(Refusal::SpanTooWide);
        }
    }
    if (name == QLatin1String("img")) {
        ++m_measure.images;
        if (m_measure.images > m_limits.images)
            refuse(Refusal::TooManyImages);
        for (const auto &[attribute, value] : attributes)
            if (attribute == QLatin1String("src"))
                image(value);
    }
    if (isVoid(name))
        return;

    if (name == QLatin1String("table")) {
        ++m_tables;
        m_measure.tableDepth = std::max(m_measure.tableDepth, m_tables);
        if (m_tables > m_limits.tableDepth)
            refuse(Refusal::TablesTooDeep);
    }
    if ((name == QLatin1String("td") || name == QLatin1String("th")) &&
        m_refusal == Refusal::None) {
        // A cell weighs 2 to the power of the tables around its own: 1 in an outer table, 2 in a
        // table nested in it, 4 one level further; a cell outside a table counts 1. Passing the
        // table limit ends the scan, so m_tables is at most that limit here, which bounds the
        // shift.
        m_measure.tableCells += std::int64_t(1) << std::max(0, m_tables - 1);
        if (m_measure.tableCells > m_limits.tableCells)
            refuse(Refusal::TooManyCells);
    }
    m_open.push_back(name);
    m_measure.elementDepth = std::max(m_measure.elementDepth, int(m_open.size()));
    if (int(m_open.size()) > m_limits.elementDepth)
        refuse(Refusal::ElementsTooDeep);
}

// Closes the nearest element of that name with all that is open inside it. An end tag that matches
// nothing is ignored.
void Scanner::endTag(const QString &name)
{
    for (std::size_t at = m_open.size(); at-- > 0;) {
        if (m_open[at] == name) {
            popTo(at);
            return;
        }
    }
}

void Scanner::styleImages(const QString &style)
{
    // One of three groups matches: double-quoted, single-quoted or bare. The other two are empty,
    // so joining them gives the address in each case. Built once, at the first call.
    static const QRegularExpression url(
        QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)]*?))\s*\))re"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(style); it.hasNext() && m_refusal == Refusal::None;) {
        const QRegularExpressionMatch match = it.next();
        ++m_measure.images;
        if (m_measure.images > m_limits.images) {
            refuse(Refusal::TooManyImages);
            return;
        }
        image(match.captured(1) + match.captured(2) + match.captured(3));
    }
}

// Adds the pixels of one use of an image; a repeated image costs its pixels each time, though its
// file is read once. What cannot be read, is too long or lies on the web adds 0 and does not
// refuse the page.
void Scanner::image(const QString &source)
{
    const QString trimmed = source.trimmed();
    if (trimmed.isEmpty() || m_refusal != Refusal::None)
        return;
    QSize size;
    const auto known = m_sizes.constFind(trimmed);
    if (known != m_sizes.cend()) {
        size = *known;
    } else {
        QByteArray bytes;
        if (DataUrlBytes(trimmed, bytes)) {
            size = imageHeaderSize(bytes);
        } else {
            // The slash makes the folder the base: "a.png" from "/h/" is /h/a.png, while from "/h"
            // it would be /a.png.
            const QUrl url =
                QUrl::fromLocalFile(m_folder + QLatin1Char('/')).resolved(QUrl(trimmed));
            if (url.isLocalFile()) {
                std::string read;
                if (platform::ReadWholeFile(QFile::encodeName(url.toLocalFile()).toStdString(),
                                            MaxImageBytes, read) == 0)
                    size = imageHeaderSize(QByteArray(read.data(), qsizetype(read.size())));
            }
        }
        m_sizes.insert(trimmed, size);
    }
    m_measure.imagePixels += pixelsOf(size);
    if (m_measure.imagePixels > m_limits.imagePixels)
        refuse(Refusal::ImagesTooLarge);
}

} // namespace

// On false `bytes` is left as it was, and callers go on to treat the address as a file or web
// address.
bool DataUrlBytes(const QString &url, QByteArray &bytes)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    const QString header = url.mid(5, comma - 5);
    // Percent codes are resolved first, since base64 text in an address may write "+" as "%2B".
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toLatin1());
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(payload);
        if (!decoded)
            return false;
        bytes = decoded.decoded;
    } else {
        bytes = payload;
    }
    return true;
}

PageCheck CheckPageBytes(const QByteArray &bytes, const QString &folder, const PageLimits &limits)
{
    PageCheck check;
    if (std::size_t(bytes.size()) > limits.bytes) {
        check.refusal = Refusal::TooLarge;
        return check;
    }
    // Read as the window reads it: a byte-order mark or the page's charset decides.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString text = decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
    Scanner scanner(text, folder, limits);
    check.refusal = scanner.run(check.measure);
    if (check.refusal == Refusal::None)
        check.bytes = bytes;
    return check;
}

PageCheck CheckPage(const QString &path, const PageLimits &limits)
{
    std::string read;
    const int error =
        platform::ReadWholeFile(QFile::encodeName(path).toStdString(), limits.bytes, read);
    if (error != 0) {
        PageCheck check;
        check.refusal = error == EFBIG ? Refusal::TooLarge : Refusal::Unreadable;
        return check;
    }
    return CheckPageBytes(QByteArray(read.data(), qsizetype(read.size())),
                          QFileInfo(path).absolutePath(), limits);
}

// The bound named is that of `limits`; a check made with other limits than the defaults needs the
// same ones here.
QString RefusalText(Refusal refusal, const QString &path, const PageLimits &limits)
{
    const auto text = [&path](const char *source, std::int64_t bound) {
        // Both values go in one arg() call, so that a "%2" inside the path is not replaced by the
        // bound.
        return QCoreApplication::translate("HelpBrowser", source).arg(path, QString::number(bound));
    };
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Unreadable:
        return QCoreApplication::translate("HelpBrowser",
                                           "La pagina %1 non è mostrata: non si può leggere.")
            .arg(path);
    case Refusal::TooLarge:
        return text(QT_TRANSLATE_NOOP("HelpBrowser", "La pagina %1 non è mostrata: supera %2 KB."),
                    std::int64_t(limits.bytes / 1024));
    case Refusal::ElementsTooDeep:
        return text(QT_TRANSLATE_NOOP(
                        "HelpBrowser",
                        "La pagina %1 non è mostrata: ha elementi annidati oltre %2 livelli."),
                    limits.elementDepth);
    case Refusal::TablesTooDeep:
        return text(
            QT_TRANSLATE_NOOP("HelpBrowser",
                              "La pagina %1 non è mostrata: ha tabelle annidate oltre %2 livelli."),
            limits.tableDepth);
    case Refusal::TooManyCells:
        return text(
            //: The cells of a nested table count twice, those of a table nested in it four times.
            QT_TRANSLATE_NOOP("HelpBrowser",
                              "La pagina %1 non è mostrata: le sue tabelle hanno oltre %2 "
                              "celle."),
            limits.tableCells);
    case Refusal::SpanTooWide:
        return text(
            QT_TRANSLATE_NOOP("HelpBrowser",
                              "La pagina %1 non è mostrata: una cella si estende su oltre %2 righe "
                              "o colonne."),
            limits.cellSpan);
    case Refusal::TooManyImages:
        return text(
            QT_TRANSLATE_NOOP("HelpBrowser", "La pagina %1 non è mostrata: ha oltre %2 immagini."),
            limits.images);
    case Refusal::ImagesTooLarge:
        return text(
            QT_TRANSLATE_NOOP("HelpBrowser",
                              "La pagina %1 non è mostrata: le sue immagini superano %2 milioni di "
                              "pixel."),
            limits.imagePixels / 1000000);
    }
    return {};
}

// Takes the size before decoding, so that an image over the budget is not decoded at all. The
// result is then a null image, as it is for data whose size cannot be told.
QImage ImageBudget::load(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const std::int64_t pixels = pixelsOf(reader.size());
    // Written as a subtraction, so that no sum can overflow: with a limit of 100 and 70 used, 30
    // are left and an image of 40 is refused.
    if (pixels <= 0 || m_images >= m_limits.images || pixels > m_limits.imagePixels - m_pixels)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    ++m_images;
    m_pixels += pixels;
    return image;
}

} // namespace help
