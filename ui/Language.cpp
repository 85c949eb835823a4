// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace language {

namespace {

Language current = Language::Italian;
QPointer<QTranslator> ownTranslator;
QPointer<QTranslator> qtTranslator;

void remove(QPointer<QTranslator> &translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator.data();
}

// A translator that the application owns and uses, or none when the file cannot be loaded.
QTranslator *installed(const QString &file, const QString &folder = {})
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

Language Choose(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        switch (QLocale(name).language()) {
        case QLocale::English:
            return Language::English;
        case QLocale::Italian:
            return Language::Italian;
        default:
            break;
        }
    }
    return Language::Italian;
}

Language Install(Language language)
{
    remove(ownTranslator);
    remove(qtTranslator);
    if (language != Language::Italian) {
        ownTranslator = installed(TranslationResource(language));
        // Without its own words the panel stays in its own language, numbers included.
        if (!ownTranslator)
            language = Language::Italian;
    }
    // Qt's dialogs (the file dialog, the buttons of a message box) in the same language, where
    // the system has Qt's translation; without it they keep Qt's English.
    qtTranslator = installed(language == Language::English ? QStringLiteral("qtbase_en")
                                                           : QStringLiteral("qtbase_it"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QLocale::setDefault(LocaleOf(language));
    current = language;
    return language;
}

Language InstallFromSystem()
{
    return Install(Choose(QLocale::system().uiLanguages()));
}

Language Current()
{
    return current;
}

QLocale LocaleOf(Language language)
{
    return language == Language::English ? QLocale(QLocale::English)
                                         : QLocale(QLocale::Italian, QLocale::Italy);
}

QString TranslationResource(Language language)
{
    return language == Language::English ? QStringLiteral(":/i18n/moradel_en.qm") : QString();
}

} // namespace language
