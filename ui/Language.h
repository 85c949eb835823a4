// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QMetaType>
#include <QStringList>

// The panel's languages. Italian is its own: every text is written in it, and it is what a user
// gets whose languages include none the panel has. English is a translation through Qt's
// translators. Whatever the language, the files keep their Italian names and formats.
namespace language {

enum class Language { Italian, English };

// The language for a user whose UI languages, most wanted first, are `uiLanguages` (as
// QLocale::uiLanguages() gives them: "de-DE", "en", "C"): English where English comes before
// Italian, Italian otherwise.
Language Choose(const QStringList &uiLanguages);

// Installs `language` for the application that exists: the program's translation and Qt's own
// (its dialogs' buttons), and the language's locale as the default, so that numbers follow it.
// What was installed before is removed. Returns the language installed: Italian when the
// program's translation cannot be loaded.
Language Install(Language language);

// Installs the language that QLocale::system().uiLanguages() chooses (from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG): what the program does right after it makes its application object.
Language InstallFromSystem();

// The language installed last; Italian before any.
Language Current();

// The locale whose numbers a language shows: it_IT, or en.
QLocale LocaleOf(Language language);

// The resource of the program's translation into `language`; empty for Italian.
QString TranslationResource(Language language);

} // namespace language

Q_DECLARE_METATYPE(language::Language)
