#pragma once
// The owner-drawn online-state panel of the status bar: the text vertically centred on the
// bar's own colour, red for the not-connected state, green otherwise.

#include <QWidget>

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    QColor textColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
