// The texts of a printed page of the main window's chart, kept apart from the window's wiring.

#include <QDateTime>
#include <QFileInfo>
#include <QTabWidget>

#include "ChartPrinter.h"
#include "ConnectionChart.h"
#include "DecodedText.h"
#include "MainForm.h"
#include "QtDates.h"
#include "SiteTreeModel.h"
#include "SiteTreeView.h"

namespace kelvane {

PageText TForm1::PrintedPageText() const {
    // The site chart names its site (and unit); another tab, such as the overview, is named by its tab.
    QString subject;
    if (chartTabs_->currentWidget() == chart_) {
        const QModelIndex current = siteTree_->currentIndex();
        if (const TAlUnit* unit = treeModel_->UnitOf(current)) {
            subject =
                DecodedText(unit->Site->Name) + QStringLiteral(", Unit ") + QString::number(unit->Number);
        } else if (const TAlSite* site = treeModel_->SiteOf(current)) {
            subject = DecodedText(site->Name);
        }
    } else {
        subject = chartTabs_->tabText(chartTabs_->currentIndex()).remove(QLatin1Char('&'));
    }
    const QCPRange shown = static_cast<QCustomPlot*>(chartTabs_->currentWidget())->xAxis->range();
    QStringList logs;
    for (const LoadedLog& log : workspace_.Logs()) logs << QFileInfo(DecodedText(log.name)).fileName();
    const QDateTime now = QDateTime::currentDateTime();
    const TDateTime printed = FromQDate(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    return {PageText::Title(subject, ConnectionChart::FromAxis(shown.lower),
                            ConnectionChart::FromAxis(shown.upper), locale_),
            PageText::Foot(printed, logs, locale_)};
}

}  // namespace kelvane
