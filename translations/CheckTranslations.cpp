// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a Qt Linguist .ts file: Italian declared as the language of its sources, every text
// translated and finished, nothing left over from texts the sources no longer have, and every
// translation with the placeholders and the accelerator of its source. Prints each fault and
// exits with 1 when there is one.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

struct Message
{
    qint64 line = 0;
    QString context;
    QString source;
    bool numerus = false;
    bool translated = false; // a <translation> element was there
    QString type;            // of the translation: unfinished, vanished, obsolete
    QStringList forms;       // the translation, or its plural forms
};

// %1 to %99 and %n, as Qt fills them.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:L?n|[1-9][0-9]?)"));
    QSet<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// How many letters an "&" marks as the control's accelerator ("&&" is an ampersand).
int accelerators(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&')
            ++i;
        else if (!text[i + 1].isSpace())
            ++count;
    }
    return count;
}

QStringList faults(const Message &message)
{
    QStringList found;
    if (!message.translated)
        return {QStringLiteral("no translation")};
    if (message.type == u"unfinished")
        found << QStringLiteral("unfinished");
    else if (message.type == u"vanished" || message.type == u"obsolete")
        found << QStringLiteral("left over: the sources no longer have it");
    else if (!message.type.isEmpty())
        found << QStringLiteral("translation of type '%1'").arg(message.type);
    if (message.forms.isEmpty())
        found << QStringLiteral("no plural forms");
    const QSet<QString> wanted = placeholders(message.source);
    for (qsizetype i = 0; i < message.forms.size(); ++i) {
        const QString &form = message.forms[i];
        if (form.isEmpty()) {
            found << QStringLiteral("empty translation");
            continue;
        }
        // The singular may leave the count unwritten ("one write"); the other forms must have it.
        QSet<QString> given = placeholders(form);
        if (message.numerus && i == 0 && message.forms.size() > 1 &&
            wanted.contains(QStringLiteral("%n")))
            given.insert(QStringLiteral("%n"));
        if (given != wanted)
            found << QStringLiteral("placeholders differ from the source's: \"%1\"").arg(form);
        if (accelerators(form) != accelerators(message.source))
            found << QStringLiteral("accelerators differ from the source's: \"%1\"").arg(form);
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: check_translations FILE.ts\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }

    QStringList problems;
    const auto problem = [&](qint64 line, const QString &text) {
        problems << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(text);
    };
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    bool inMessage = false;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"TS") {
                const auto attributes = xml.attributes();
                if (attributes.value(QLatin1String("sourcelanguage")) != u"it")
                    problem(xml.lineNumber(), QStringLiteral("sourcelanguage is not \"it\""));
                if (attributes.value(QLatin1String("language")).isEmpty())
                    problem(xml.lineNumber(), QStringLiteral("no language"));
            } else if (name == u"name" && !inMessage) {
                context = xml.readElementText();
            } else if (name == u"message") {
                inMessage = true;
                message = Message{xml.lineNumber(), context, {}, false, false, {}, {}};
                message.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
            } else if (name == u"source" && inMessage) {
                message.source = xml.readElementText();
            } else if (name == u"translation" && inMessage) {
                message.translated = true;
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                if (!message.numerus)
                    message.forms << xml.readElementText();
            } else if (name == u"numerusform" && inMessage) {
                message.forms << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            inMessage = false;
            ++messages;
            for (const QString &fault : faults(message))
                problem(
                    message.line,
                    QStringLiteral("%1: \"%2\": %3").arg(message.context, message.source, fault));
        }
    }
    if (xml.hasError())
        problem(xml.lineNumber(), QStringLiteral("not a .ts file: ") + xml.errorString());
    else if (messages == 0)
        problem(1, QStringLiteral("no texts"));
    for (const QString &text : problems)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    return problems.isEmpty() ? 0 : 1;
}
