#pragma once

#include <QDate>
#include <QDateEdit>

namespace ui {

// Date picker with a drop-down calendar, showing its date as "yyyy-MM-dd". Starts at today's date.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    QDate Value() const { return date(); }
    void setValue(const QDate& d) { setDate(d); }
};

} // namespace ui
