#pragma once

#include <qcustomplot.h>

namespace kelvane {

// Ticks for a time axis that counts seconds since 1 January 1970, wall-clock times taken as UTC.
// Ticks fall on round times: minutes and hours when zoomed in, labelled "hh:mm" (a midnight keeps
// its date), whole days labelled day and month ("dd/MM" with the locale's separator), first days of
// months labelled the same way, and first days of years labelled "yyyy" for long spans. The step
// keeps labels apart by the axis's width, so no two neighbouring labels ever read the same.
class TimeAxisTicker : public QCPAxisTicker {
public:
    // axis is the one this ticker is set on; its width chooses how many ticks fit.
    TimeAxisTicker(const QCPAxis& axis, QChar dateSeparator, QChar timeSeparator);

    enum class Unit { Minute, Hour, Day, Month, Year };
    struct Step {
        Unit unit;
        int count;
        double seconds;  // about how long a step lasts (months and years on average)
    };
    // The step of the last ticks made.
    const Step& LastStep() const { return step_; }
    // The fewest pixels between neighbouring ticks.
    static constexpr int kTickSpacing = 64;

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    const QCPAxis& axis_;
    QChar dateSeparator_;
    QChar timeSeparator_;
    Step step_{Unit::Day, 1, 86400.0};
};

}  // namespace kelvane
