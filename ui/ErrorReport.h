// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMessageBox;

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

    // The text of the box showing on top, empty when none shows (boxes nest: a timer's handler
    // can fail while a box is up).
    QString showingText() const;
    // Closes the box showing on top, as its OK does; false when none shows.
    bool dismissShowing();

signals:
    // A report is about to be shown: its text in the panel's language and in Italian, and the
    // depth of the handler that failed. Emitted before the box's own loop starts, so that whoever
    // listens can tell of it while the box is up.
    void reporting(const QString &text, const QString &italian, int depth);
    // The outermost handler has returned.
    void idle();
    // The outermost handler has returned with a close of the window recorded.
    void closeDue();

private:
    void present(const QString &text);

    int m_depth = 0;
    std::vector<QPointer<QMessageBox>> m_boxes;
    motion::Closing *m_closing = nullptr;
    std::function<void(const QString &)> m_presenter;
};
