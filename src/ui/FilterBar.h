#pragma once

#include <QObject>

#include "AppSettings.h"

class QDateEdit;
class QSettings;
class QSpinBox;
class QToolBar;

namespace kelvane {

class TAlSiteList;

// The Start, End and Days controls of the view bar and the stored filter behind them: every piece of
// the date filter the window handles lives here.
class FilterBar : public QObject {
    Q_OBJECT
public:
    // Makes the three controls; settings is kept by the caller and outlives the bar.
    FilterBar(QSettings& settings, QObject* parent = nullptr);

    // Adds the labelled Start, End and Days fields to bar.
    void AddTo(QToolBar& bar);
    // The filter as saved at the last exit, taken relative to today.
    DateFilter Stored() const;
    // The filter the controls show now.
    DateFilter Shown() const;
    // Puts values into the controls.
    void Show(const DateFilter& values);
    // Sets the controls from the stored filter.
    void ReadSettings();
    // Stores the controls relative to today.
    void WriteSettings();
    // Applies values to sites: Start, End plus one day (End is inclusive), Days.
    static void Apply(TAlSiteList& sites, const DateFilter& values);
    // Moves the keyboard focus to the Start (0), End (1) or Days (2) field.
    void FocusField(int field);

private:
    QSettings& settings_;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    QSpinBox* days_ = nullptr;
};

}  // namespace kelvane
