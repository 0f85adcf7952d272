/*
 * Builds the report preview dialog: a tool bar of zoom and page actions, a QPrintPreviewWidget
 * that calls the supplied paint function whenever it renders, and a status label with the current
 * page and the page count. The constructor renders the preview at once and starts at 100 % zoom,
 * so the count is known before the window shows. The page handlers keep m_page within 1 and the
 * page count, then showPage passes it to the preview and refreshes the status text. Each re-render
 * reports the new count through pageAvailable.
 */
#include "UDlgPreview.h"

#include <algorithm>

#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wraps QString::fromUtf8 so each UTF-8 literal below becomes a QString in one call.
QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TFrmPreview::TFrmPreview(QPrinter* printer, std::function<void(QPrinter*)> paint, QWidget* parent, bool chinese)
    : QDialog(parent)
{
    setObjectName("FrmPreview");
    setWindowTitle("report");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);  // the caller owns it for exec()
    setMinimumSize(200, 100);
    resize(561, 408);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    layout->addWidget(ToolBar1);

    // Makes an action with a standard icon, adds it to the tool bar and returns the QToolButton
    // the tool bar made for it, so the fields hold buttons and reach their actions through
    // defaultAction(). A null handler leaves the connection to the caller, as tbExit does.
    auto button = [this](const char* name, const char* hint, QStyle::StandardPixmap icon, const char* text,
                         void (TFrmPreview::*handler)()) {
        auto* a = new QAction(style()->standardIcon(icon), u8(text), this);
        a->setToolTip(u8(hint));
        ToolBar1->addAction(a);
        // The object name and tooltip go on the generated button, so a lookup by object name finds
        // the button rather than the action.
        auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a));
        b->setObjectName(name);
        b->setToolTip(u8(hint));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return b;
    };
    tbZToFit = button("tbZToFit", "整张纸缩微显示", QStyle::SP_TitleBarNormalButton, chinese ? "整页" : "Page",
                      &TFrmPreview::tbZToFitClick);
    tb100 = button("tb100", "100%显示", QStyle::SP_FileDialogContentsView, "100%", &TFrmPreview::tb100Click);
    tbZToWidth = button("tbZToWidth", "调整为宽度适合", QStyle::SP_TitleBarMaxButton, chinese ? "页宽" : "Width",
                        &TFrmPreview::tbZToWidthClick);
    // A QActionGroup is exclusive by default, so checking one zoom action unchecks the other two.
    // The click handlers check their own action again because they are public and may be called
    // without a trigger.
    auto* zoom = new QActionGroup(this);
    for (QToolButton* b : {tbZToFit, tb100, tbZToWidth}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);  // the zoom is told by its words
        b->defaultAction()->setCheckable(true);
        zoom->addAction(b->defaultAction());
    }
    ToolBar1->addSeparator();
    tbFirst = button("tbFirst", "第一页", QStyle::SP_MediaSkipBackward, "第一页", &TFrmPreview::tbFirstClick);
    tbPrior = button("tbPrior", "上一页", QStyle::SP_MediaSeekBackward, "上一页", &TFrmPreview::tbPriorClick);
    tbNext = button("tbNext", "下一页", QStyle::SP_MediaSeekForward, "下一页", &TFrmPreview::tbNextClick);
    tbLast = button("tbLast", "最后一页", QStyle::SP_MediaSkipForward, "最后一页", &TFrmPreview::tbLastClick);
    ToolBar1->addSeparator();
    tbExit = button("tbExit", "退出预览", QStyle::SP_DialogCloseButton, chinese ? "退出" : "Close", nullptr);
    // QDialog::close ends a running exec(); with WA_DeleteOnClose off, the object stays alive for
    // the caller.
    connect(tbExit->defaultAction(), &QAction::triggered, this, &QDialog::close);

    QRPreview = new QPrintPreviewWidget(printer, this);
    QRPreview->setObjectName("QRPreview");
    layout->addWidget(QRPreview, 1);
    // paint is copied into the lambda, so it lives as long as the connection. Each render,
    // including updatePreview below, asks for it to draw every page.
    connect(QRPreview, &QPrintPreviewWidget::paintRequested, this, [paint](QPrinter* p) { paint(p); });
    // Only the count and the status text are refreshed here; m_page stays as it was.
    connect(QRPreview, &QPrintPreviewWidget::previewChanged, this, [this] { pageAvailable(QRPreview->pageCount()); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    m_status = new QLabel(StatusBar1);
    StatusBar1->addWidget(m_status, 1);
    layout->addWidget(StatusBar1);

    // Prepared now so the page count is known when the window shows; starts at 100 %.
    QRPreview->updatePreview();
    tb100->defaultAction()->setChecked(true);
    // The mode is set first because the zoom factor only holds in CustomZoom; the fit modes
    // recompute the zoom themselves.
    QRPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    QRPreview->setZoomFactor(1.0);
    pageAvailable(QRPreview->pageCount());

    // Centres the window on the parent's screen, or on the primary one without a parent. For an
    // available area centred at (960,520) and the 561x408 size, rect().center() is (280,203), so
    // the window moves to (680,317).
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// For page 2 of 5 this gives " 第 2 页   总 5 页".
QString TFrmPreview::StatusText() const
{
    return u8(" 第 ") + QString::number(m_page) + u8(" 页   总 ") + QString::number(m_pageCount) + u8(" 页");
}

// Runs at construction and after every previewChanged, so the total follows the latest render.
void TFrmPreview::pageAvailable(int pageCount)
{
    m_pageCount = pageCount;
    m_status->setText(StatusText());
}

// The handlers have already clamped m_page, so the preview gets a page inside the document.
void TFrmPreview::showPage()
{
    QRPreview->setCurrentPage(m_page);
    m_status->setText(StatusText());
}

void TFrmPreview::tbZToFitClick()
{
    tbZToFit->defaultAction()->setChecked(true);
    // fitInView switches the preview to its fit-whole-page mode.
    QRPreview->fitInView();
}

void TFrmPreview::tb100Click()
{
    tb100->defaultAction()->setChecked(true);
    QRPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    QRPreview->setZoomFactor(1.0);
}

void TFrmPreview::tbZToWidthClick()
{
    tbZToWidth->defaultAction()->setChecked(true);
    QRPreview->fitToWidth();
}

void TFrmPreview::tbFirstClick()
{
    m_page = 1;
    showPage();
}

void TFrmPreview::tbPriorClick()
{
    // Page 1 stays on 1.
    m_page = std::max(1, m_page - 1);
    showPage();
}

void TFrmPreview::tbNextClick()
{
    // With 5 pages, page 5 stays at 5. With 0 pages, max(1,0) gives 1, so the page never drops
    // below 1.
    m_page = std::min(m_page + 1, std::max(1, m_pageCount));
    showPage();
}

void TFrmPreview::tbLastClick()
{
    // An empty preview (count 0) still lands on page 1.
    m_page = std::max(1, m_pageCount);
    showPage();
}
