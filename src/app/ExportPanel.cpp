/*
 * Runs the export's save dialog and builds the accessory of export choices. runExportPanel
 * configures the dialog from the ExportPanel fields and hooks allowedFileTypeDidChange so that a
 * change of format updates the dialog's filter while it is open. It also lends the accessory to
 * the dialog's grid and hands it back hidden afterwards. ExportAccessory shows the Document's
 * export fields in widgets and sends user changes back through the Document setters. refresh
 * rewrites the widgets, with refreshing_ set so their signals do not write back.
 */
#include "app/ExportPanel.h"

#include "app/Document.h"
#include "model/Composition.h"
#include "platform/docs/DocumentController.h"
#include "platform/docs/PackageFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace {

QString uiText(const char* text) { return QCoreApplication::translate("ExportPanel", text); }

std::optional<QString> runExportPanel(ExportPanel& panel, QWidget* parent)
{
    // Qt's own dialog (it can hold the accessory), which asks nothing before replacing: the export asks
    // about the file it will write, whose extension may differ from the chosen one.
    const pf::DocumentController* controller = pf::DocumentController::shared();
    pf::PackageFileDialog dialog(controller ? controller->packageExtensions() : QStringList(), parent);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setWindowTitle(panel.title);
    dialog.setLabelText(QFileDialog::FileName, panel.nameFieldLabel);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    // Without permission to create directories the dialog is made read-only.
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    // For PNG this sets the filter "*.png" and the default suffix "png", so a name typed without
    // an extension gets one.
    const auto followType = [&dialog, &panel] {
        const QString extension = panel.allowedFileType();
        dialog.setNameFilter(QStringLiteral("*.%1").arg(extension));
        dialog.setDefaultSuffix(extension);
    };
    followType();
    panel.allowedFileTypeDidChange = followType;
    dialog.selectFile(panel.nameFieldStringValue);

    QWidget* accessory = panel.accessoryView;
    QWidget* home = accessory ? accessory->parentWidget() : nullptr;
    // The accessory is added only if the dialog's layout is a grid, as a new bottom row spanning
    // every column. Otherwise it stays hidden under its window.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && accessory) {
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        accessory->show();
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The hook captures the dialog, which lives on this stack frame, so it is cleared before the
    // dialog is destroyed.
    panel.allowedFileTypeDidChange = nullptr;
    // The accessory belongs to the window; it goes back there hidden.
    if (accessory) {
        accessory->hide();
        accessory->setParent(home);
    }
    const QStringList files = dialog.chosenFiles();
    // A cancelled dialog, or an accepted one with no file, gives nullopt; otherwise the first
    // chosen file is returned.
    if (!accepted || files.isEmpty())
        return std::nullopt;
    return files.front();
}

} // namespace

template <>
ExportPanelSink& pf::sinkOf<ExportPanelSink>()
{
    // Starts as runExportPanel. The reference is returned, so whoever holds it can assign another
    // function, and doExport calls whatever it holds.
    static ExportPanelSink sink = runExportPanel;
    return sink;
}

// The hook is set only while runExportPanel is running, so at other times this just stores the
// extension.
void ExportPanel::setAllowedFileType(const QString& extension)
{
    allowedFileType_ = extension;
    if (allowedFileTypeDidChange)
        allowedFileTypeDidChange();
}

// ---- the accessory ----

const std::vector<std::int64_t>& ExportAccessory::zoomIndices()
{
    static const std::vector<std::int64_t> indices{-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
    return indices;
}

ExportAccessory::ExportAccessory(Document& document, QWidget* parent) : QWidget(parent), document_(document)
{
    auto* form = new QFormLayout(this);
    format_ = new QComboBox(this);
    form->addRow(uiText("Format:"), format_);
    alpha_ = new QCheckBox(uiText("Transparent background"), this);
    form->addRow(QString(), alpha_);
    auto* zoomRow = new QHBoxLayout();
    zoom_ = new QComboBox(this);
    // Each item's text is its scale as a locale-formatted percentage with up to four significant
    // digits (a scale of 0.5 shows as "50%"). The item's data is the index.
    for (const std::int64_t index : zoomIndices())
        zoom_->addItem(QLocale().toString(Composition::zoomScaleForIndex(index) * 100, 'g', 4) + u'%',
                       QVariant::fromValue<qlonglong>(index));
    size_ = new QLabel(this);
    zoomRow->addWidget(zoom_);
    zoomRow->addWidget(size_, 1);
    form->addRow(uiText("Zoom:"), zoomRow);
    allPages_ = new QCheckBox(uiText("All pages"), this);
    form->addRow(QString(), allPages_);

    // activated fires only on user choices, but toggled also fires on setChecked, so refreshing_
    // guards every handler against refresh's own writes.
    QObject::connect(format_, &QComboBox::activated, this, [this](int row) {
        if (!refreshing_)
            document_.setExportType(format_->itemData(row).toLongLong());
    });
    QObject::connect(alpha_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_)
            document_.setExportAlphaEnabled(on);
    });
    QObject::connect(zoom_, &QComboBox::activated, this, [this](int row) {
        if (!refreshing_)
            document_.setExportZoomScaleIndex(zoom_->itemData(row).toLongLong());
    });
    QObject::connect(allPages_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_)
            document_.setExportAllPages(on);
    });
    refresh();
}

void ExportAccessory::refresh()
{
    refreshing_ = true;
    // The list is rebuilt on each refresh because PDF is present only while PDFExportEnabled is
    // set.
    format_->clear();
    const std::pair<const char*, std::int64_t> formats[] = {
        {"PNG", Document::ExportPNG}, {"JPEG", Document::ExportJPEG}, {"TIFF", Document::ExportTIFF},
        {"GIF", Document::ExportGIF}, {"PDF", Document::ExportPDF}};
    for (const auto& [title, code] : formats)
        if (code != Document::ExportPDF || document_.PDFExportEnabled)
            format_->addItem(QString::fromLatin1(title), QVariant::fromValue<qlonglong>(code));
    // findData returns -1 for a type missing from the list, such as PDF for a selection, which
    // leaves no item shown as current.
    format_->setCurrentIndex(format_->findData(QVariant::fromValue<qlonglong>(document_.exportType)));
    alpha_->setChecked(document_.exportAlphaEnabled);
    zoom_->setCurrentIndex(zoom_->findData(QVariant::fromValue<qlonglong>(document_.exportZoomScaleIndex)));
    const bool pdf = document_.exportType == Document::ExportPDF;
    allPages_->setChecked(document_.exportAllPages);
    // Only the PDF path reads exportAllPages, so the box is enabled for PDF alone.
    allPages_->setEnabled(pdf);
    refreshing_ = false;
}

QString ExportAccessory::scaledSizeLabelText() const { return size_->text(); }

void ExportAccessory::setScaledSizeLabelText(const QString& text) { size_->setText(text); }
