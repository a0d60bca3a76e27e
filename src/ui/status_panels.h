#pragma once

#include <QStatusBar>
#include <QString>
#include <QVector>

class QLabel;
class QTimer;

namespace ui {

// A status bar of numbered panels, 1 being the leftmost.
//
// Each panel is a text panel of fixed width, one that sizes to its text (the default), or the one
// spring panel that takes the remaining width. A panel made a date or time panel shows the current
// date ("yyyy-MM-dd") or time ("hh:mm:ss"), refreshed every second while the bar exists.
// Panel numbers outside 1 .. count() are ignored by the setters and read as "".
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(int count, QWidget* parent = nullptr);

    int count() const { return int(panels_.size()); }

    void setPanelText(int i, const QString& text);
    QString panelText(int i) const;

    void setPanelWidth(int i, int twips);                // fixed width
    void setPanelAutoSize(int i);                        // width of its text (default)
    void setPanelSpring(int i, int minTwips = 0);        // takes the remaining width
    void setDatePanel(int i);
    void setTimePanel(int i);

    QLabel* panel(int i) const;  // the widget of panel i, nullptr outside the range

    // Writes the current date and time into the date and time panels now; the timer calls it every second.
    void refreshClock();

private:
    enum class Kind { Text, Date, Time };
    // Gives panel i the stretch (1 for the spring, 0 otherwise) and shows it.
    void setStretch(int i, int stretch);

    QVector<QLabel*> panels_;
    QVector<Kind> kinds_;
    QVector<int> stretches_;
    QTimer* clock_ = nullptr;
    bool valid(int i) const { return i >= 1 && i <= count(); }
};

} // namespace ui
