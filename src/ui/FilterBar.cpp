/*
 * Holds the date filter controls and moves values between them, the settings and a site list.
 * ReadSettings fills the controls from the stored filter, and WriteSettings saves what they show.
 * Both pass today's date, to which the stored values relate. Editing a control changes no site
 * list by itself: a caller has to take Shown or Stored and pass it to Apply.
 */
#include "FilterBar.h"

#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QSpinBox>
#include <QToolBar>
#include <cmath>

#include "QtDates.h"
#include "model/AlSiteList.h"
#include "platform/DateTime.h"

namespace kelvane {

namespace {

QDateEdit* MakeDateEdit(const char* name, const QString& caption, const QString& hint) {
    auto* edit = new QDateEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(caption);
    edit->setToolTip(hint);
    edit->setCalendarPopup(true);
    edit->setMinimumWidth(100);
    edit->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    // Qt's default minimum lies in 1752 and setDate clamps to the minimum, so this lets earlier
    // dates be shown too.
    edit->setMinimumDate(QDate(100, 1, 1));
    return edit;
}

}  // namespace

FilterBar::FilterBar(QSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    setObjectName(QStringLiteral("FilterBar"));
    // The controls take effect at the next load or Refresh.
    start_ = MakeDateEdit("dxFilterStart", QStringLiteral("Start"), QStringLiteral("Filter Start Date"));
    end_ = MakeDateEdit("dxFilterEnd", QStringLiteral("End"), QStringLiteral("End"));
    days_ = new QSpinBox;
    days_->setObjectName(QStringLiteral("dxViewDays"));
    days_->setAccessibleName(QStringLiteral("Days"));
    days_->setToolTip(QStringLiteral("Days"));
    // setValue clamps to this range: after Show with 2500 days, Shown returns 2000.
    days_->setRange(0, 2000);
    days_->setMinimumWidth(51);
}

// Adding the fields gives them a parent, as the constructor makes them without one. The buddy link
// lets the caption's mnemonic, such as Alt+S for Start, focus its field.
void FilterBar::AddTo(QToolBar& bar) {
    const auto addLabelled = [&bar](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        label->setContentsMargins(6, 0, 3, 0);
        bar.addWidget(label);
        bar.addWidget(field);
    };
    addLabelled(QStringLiteral("&Start"), start_);
    addLabelled(QStringLiteral("&End"), end_);
    addLabelled(QStringLiteral("&Days"), days_);
}

DateFilter FilterBar::Stored() const { return ReadFilterSettings(settings_, Today()); }

DateFilter FilterBar::Shown() const {
    return DateFilter{FromQDate(start_->date()), FromQDate(end_->date()), days_->value()};
}

void FilterBar::Show(const DateFilter& values) {
    start_->setDate(ToQDate(values.start));
    end_->setDate(ToQDate(values.end));
    days_->setValue(values.days);
}

void FilterBar::ReadSettings() { Show(Stored()); }

// Saves the values in the controls even if they have not been applied to a site list.
void FilterBar::WriteSettings() { WriteFilterSettings(settings_, Shown(), Today()); }

void FilterBar::Apply(TAlSiteList& sites, const DateFilter& filter) { sites.SetFilter(filter); }

void FilterBar::FocusField(int field) {
    QWidget* fields[] = {start_, end_, days_};
    // A number outside 0 to 2 leaves the focus where it is.
    if (field >= 0 && field < 3) fields[field]->setFocus();
}

}  // namespace kelvane
