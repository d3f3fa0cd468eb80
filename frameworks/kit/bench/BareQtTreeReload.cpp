/*
 * Serves names and pixmaps to a QTreeView through a two-level item model and renders the view into
 * an image. The constructor fills the model before attaching the view, then expands the root and
 * renders once. Each later move tells the view through the model's move signals, and the render
 * that follows overwrites the same image.
 */
#include "kit/bench/BareQtTreeReload.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

#include <utility>

namespace kit::benchmarking {

namespace {

// One root row ("Canvas") holding a row per name; children carry pixmaps.
class PlainModel : public QAbstractItemModel {
public:
    std::vector<QString> names;
    std::vector<QPixmap> pixmaps;
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0) return {};
        if (!parent.isValid()) return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
        if (parent.internalId() != 0 || row >= int(names.size())) return {};
        // The internal id tells the levels apart: 0 is the root and a child has its row plus one,
        // so child row 2 carries id 3 and data reads names[2].
        return createIndex(row, 0, quintptr(row + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == 0) return {};
        return createIndex(0, 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return 1;
        return parent.internalId() == 0 ? int(names.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid()) return {};
        const bool root = i.internalId() == 0;
        if (role == Qt::DisplayRole) return root ? QStringLiteral("Canvas") : names[i.internalId() - 1];
        if (role == Qt::DecorationRole && !root) return pixmaps[i.internalId() - 1];
        return {};
    }
    // The front child swaps places with the next one, the smallest change
    // Qt offers for a one-row move.
    void moveFrontRowBack() {
        const QModelIndex root = index(0, 0, QModelIndex());
        // Qt counts the destination in positions before the move: landing at row 1 means moving
        // ahead of row 2, and a destination of 1 would be refused as no move. At least two names
        // are needed.
        beginMoveRows(root, 0, 0, root, 2);
        std::swap(names[0], names[1]);
        // Swapped along with the names, because one id looks up both vectors.
        std::swap(pixmaps[0], pixmaps[1]);
        endMoveRows();
    }
};

}  // namespace

// Members are destroyed in reverse order, so the view goes before the model it points to.
struct BareQtTreeReload::Impl {
    PlainModel model;
    QTreeView view;
    QImage image;
};

BareQtTreeReload::BareQtTreeReload(int width, int height, const std::vector<std::string>& names, int pixmapSize)
    : impl_(std::make_unique<Impl>()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        impl_->model.names.push_back(QString::fromStdString(names[i]));
        QPixmap p(pixmapSize, pixmapSize);
        // Hues step by 37 degrees and wrap at 360: row 9 gets 333 and row 10 gets 10.
        p.fill(QColor::fromHsv(int(i * 37 % 360), 120, 220));
        impl_->model.pixmaps.push_back(p);
    }
    QTreeView& v = impl_->view;
    v.setModel(&impl_->model);
    v.setHeaderHidden(true);
    v.setUniformRowHeights(false);
    v.setIconSize(QSize(pixmapSize, pixmapSize));
    v.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.resize(width, height);
    // Must precede show, which then lays the view out without a window appearing.
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.show();
    impl_->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    impl_->image.fill(Qt::white);
    v.expand(impl_->model.index(0, 0, QModelIndex()));
    v.render(&impl_->image);
}

BareQtTreeReload::~BareQtTreeReload() = default;

void BareQtTreeReload::moveRowAndRender() {
    impl_->model.moveFrontRowBack();
    impl_->view.render(&impl_->image);
}

// The one is the root row itself.
int BareQtTreeReload::rowCount() const { return 1 + impl_->model.rowCount(impl_->model.index(0, 0, QModelIndex())); }

const std::uint32_t* BareQtTreeReload::row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(impl_->image.constScanLine(y));
}

}  // namespace kit::benchmarking
