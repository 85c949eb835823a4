// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace motion {
class Closing;
}

// The one way from Qt into a handler: runs it, catches what it throws and shows the standard error
// report, so that no exception crosses the event loop. It also counts how deeply handlers are
// nested (a handler that pauses lets others run inside it) and says when the outermost returns.
class ErrorReport : public QObject
{
    Q_OBJECT

public:
    explicit ErrorReport(QObject *parent = nullptr);

    // Runs the handler; what it throws is reported and the application goes on.
    void run(const std::function<void()> &handler);
    int depth() const { return m_depth; }

    // The text of the report for an exception's message: a full stop is added when the last
    // character sorts after ".".
    static QString reportText(const std::string &message);

    // Shows a report's text; a modal box titled "Moradel" with the error icon and OK unless
    // replaced (the tests record the texts instead).
    void setPresenter(std::function<void(const QString &)> presenter);

    // Counts the handlers for a close of the window, which waits for them.
    void setClosing(motion::Closing *closing) { m_closing = closing; }

signals:
    // The outermost handler has returned.
    void idle();
    // The outermost handler has returned with a close of the window recorded.
    void closeDue();

private:
    void present(const QString &text);

    int m_depth = 0;
    motion::Closing *m_closing = nullptr;
    std::function<void(const QString &)> m_presenter;
};
