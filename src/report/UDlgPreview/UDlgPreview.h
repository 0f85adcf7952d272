#pragma once
// TFrmPreview: the report preview. A tool bar (zoom to page, 100 %, to width; first, prior,
// next and last page; close), the page view and a one-panel status bar " 第 n 页   总 m 页".
// Created for one preview and freed when closed; exec() returns when the operator closes it.
// Interface thread only.

#include <functional>

#include <QDialog>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;

class TFrmPreview : public QDialog {
    Q_OBJECT
public:
    // `paint` draws every page on the printer it is given; `printer` sets the paper and
    // outlives the window.
    // `chinese` picks the words on the zoom buttons; the hints and the page count stay as
    // they are in either language.
    TFrmPreview(QPrinter* printer, std::function<void(QPrinter*)> paint, QWidget* parent = nullptr,
                bool chinese = true);

    int PageNumber() const { return m_page; }
    int PageCount() const { return m_pageCount; }
    QString StatusText() const;

    // The tool bar's commands.
    void tbZToFitClick();
    void tb100Click();
    void tbZToWidthClick();
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();

    QToolBar* ToolBar1 = nullptr;
    QToolButton *tbZToFit = nullptr, *tb100 = nullptr, *tbZToWidth = nullptr;
    QToolButton *tbFirst = nullptr, *tbPrior = nullptr, *tbNext = nullptr, *tbLast = nullptr, *tbExit = nullptr;
    QPrintPreviewWidget* QRPreview = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    void pageAvailable(int pageCount);
    void showPage();

    QLabel* m_status = nullptr;
    int m_page = 1;
    int m_pageCount = 0;
};
