#pragma once

#include "ExportDialog.h"

namespace kelvane {

// The site report dialog ("Export").
class TFExport : public ExportDialog {
    Q_OBJECT
public:
    // The dialog with the site report's own check boxes besides the shared ones.
    TFExport(const Locale& locale, QWidget* parent = nullptr);

protected:
    ReportLines BuildLines(const TAlSiteList& sites, TDateTime today) const override;

private:
    QCheckBox* unitLinesBox_ = nullptr;
    QCheckBox* keyBox_ = nullptr;
    QCheckBox* siteAlarmsBox_ = nullptr;
};

}  // namespace kelvane
