// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ErrorReport.h"

#include "motion/Controls.h"
#include "platform/Text.h"
#include "ui/TextTranslation.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

ErrorReport::ErrorReport(QObject *parent)
    : QObject(parent)
{}

void ErrorReport::run(const std::function<void()> &handler)
{
    ++m_depth;
    if (m_closing)
        m_closing->handlerBegins();
    // The box runs a message loop of its own, whose handlers must not run inside a catch block:
    // the message is taken out first and shown once the exception is done with.
    std::optional<std::string> failure;
    std::string italian;
    try {
        handler();
    } catch (const platform::TextError &error) {
        // The core's text in the panel's language, every byte of its names kept.
        failure = TranslateText(error.text()).toStdString();
        italian = error.what();
    } catch (const std::exception &error) {
        failure = error.what();
        italian = *failure;
    } catch (...) {
        failure = tr("Errore sconosciuto").toStdString();
        italian = "Errore sconosciuto";
    }
    if (failure) {
        const QString text = reportText(*failure);
        emit reporting(text, reportText(italian), m_depth);
        present(text);
    }
    const bool closeDue = m_closing && m_closing->handlerEnds();
    if (--m_depth == 0)
        emit idle();
    if (closeDue)
        emit this->closeDue();
}

QString ErrorReport::reportText(const std::string &message)
{
    QString text = QString::fromUtf8(message);
    // Compared as bytes, as the single-byte texts of the panel were: a multi-byte character's
    // last byte sorts after "." like the letter it stands for.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        text += QLatin1Char('.');
    return text;
}

void ErrorReport::setPresenter(std::function<void(const QString &)> presenter)
{
    m_presenter = std::move(presenter);
}

void ErrorReport::present(const QString &text)
{
    if (m_presenter) {
        m_presenter(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Moradel"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    m_boxes.emplace_back(&box);
    box.exec();
    std::erase_if(m_boxes, [&box](const QPointer<QMessageBox> &shown) {
        return shown.isNull() || shown.data() == &box;
    });
}

QString ErrorReport::showingText() const
{
    for (auto box = m_boxes.rbegin(); box != m_boxes.rend(); ++box) {
        if (*box && (*box)->isVisible())
            return (*box)->text();
    }
    return {};
}

bool ErrorReport::dismissShowing()
{
    for (auto box = m_boxes.rbegin(); box != m_boxes.rend(); ++box) {
        if (*box && (*box)->isVisible()) {
            (*box)->done(QMessageBox::Ok);
            return true;
        }
    }
    return false;
}
