#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <cstdint>

namespace legacy {

// The eight data lines of the port as lamps, D7 on the left as in the value's hex digits, with
// the coil that each of D0 to D3 drives, and the value itself.
class DataLamps : public QWidget
{
    Q_OBJECT

public:
    explicit DataLamps(QWidget *parent = nullptr);

    void setValue(std::uint16_t port, std::uint8_t value);
    std::uint8_t value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines' and coils' names and the caption, drawn once per size.
    const QPixmap &labels();

    QFont m_valueFont;
    QPixmap m_labels;
    std::uint16_t m_port = 0;
    std::uint8_t m_value = 0;
};

} // namespace legacy
