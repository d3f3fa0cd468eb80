/*
 * Fills a one-column item model with the names, shows it in a tree view kept off the screen, and
 * renders that view into an image of fixed size. Paging moves the hidden vertical scroll bar and
 * renders over the previous picture, so the pixels and the first visible row both follow the
 * latest page.
 */
#include "kit/bench/BareQtTreeView.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

namespace kit::benchmarking {

struct BareQtTreeView::Impl {
    QStandardItemModel model;
    QTreeView view;
    QImage image;
};

BareQtTreeView::BareQtTreeView(int width, int height, const std::vector<std::string>& names)
    : impl_(std::make_unique<Impl>()) {
    impl_->model.setColumnCount(1);
    QStandardItem* root = impl_->model.invisibleRootItem();
    QList<QStandardItem*> rows;
    rows.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& n : names) rows.append(new QStandardItem(QString::fromStdString(n)));
    // Hands the items to the model, which deletes them.
    root->appendColumn(rows);
    QTreeView& v = impl_->view;
    v.setModel(&impl_->model);
    v.setHeaderHidden(true);
    v.setRootIsDecorated(true);
    // Makes the scroll bar's value a pixel offset, so paging can add the viewport's height to it.
    v.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.resize(width, height);
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.show();  // lays the view out (never on a screen)
    impl_->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    impl_->image.fill(Qt::white);
    v.render(&impl_->image);
}

BareQtTreeView::~BareQtTreeView() = default;

void BareQtTreeView::scrollPageAndRender() {
    QScrollBar* bar = impl_->view.verticalScrollBar();
    const int page = impl_->view.viewport()->height();
    int next = bar->value() + page;
    // With a 400-pixel page and a maximum of 1000, the offsets run 0, 400, 800, then 1200 wraps to
    // 0.
    if (next > bar->maximum()) next = 0;
    bar->setValue(next);
    impl_->view.render(&impl_->image);
}

// Gives -1 when no row lies at that point, as with no names.
int BareQtTreeView::firstVisibleRow() const { return impl_->view.indexAt(QPoint(1, 1)).row(); }

int BareQtTreeView::rowHeight() const { return impl_->view.sizeHintForRow(0); }
int BareQtTreeView::width() const { return impl_->image.width(); }
int BareQtTreeView::height() const { return impl_->image.height(); }

const std::uint32_t* BareQtTreeView::row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(impl_->image.constScanLine(y));
}

}  // namespace kit::benchmarking
