#include "kit/QtInputTesting.h"

#include <QCoreApplication>
#include <QGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit::qtinput::testing {

namespace {
QWidget* widgetOf(Window& w) {
    return w.nativeWindow() ? static_cast<QWidget*>(qtbridge::contentWidget(w.nativeWindow())) : nullptr;
}
QPointF local(QWidget* widget, draw::Point p) { return QPointF(p.x, widget->height() - p.y); }
}  // namespace

void sendNativeGesture(Window& window, NativeGesture type, draw::Point p, double value) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    Qt::NativeGestureType t = Qt::BeginNativeGesture;
    switch (type) {
    case NativeGesture::Begin: t = Qt::BeginNativeGesture; break;
    case NativeGesture::End: t = Qt::EndNativeGesture; break;
    case NativeGesture::Zoom: t = Qt::ZoomNativeGesture; break;
    case NativeGesture::Rotate: t = Qt::RotateNativeGesture; break;
    case NativeGesture::Swipe: t = Qt::SwipeNativeGesture; break;
    case NativeGesture::Pan: t = Qt::PanNativeGesture; break;
    }
    const QPointF at = local(widget, p);
    QNativeGestureEvent e(t, QPointingDevice::primaryPointingDevice(), 2, at, at, widget->mapToGlobal(at), value,
                          QPointF());
    QCoreApplication::sendEvent(widget, &e);
}

void sendWheel(Window& window, draw::Point p, draw::Point pixelDelta, draw::Point angleDelta, ScrollPhase phase) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    Qt::ScrollPhase ph = Qt::NoScrollPhase;
    switch (phase) {
    case ScrollPhase::None: ph = Qt::NoScrollPhase; break;
    case ScrollPhase::Begin: ph = Qt::ScrollBegin; break;
    case ScrollPhase::Update: ph = Qt::ScrollUpdate; break;
    case ScrollPhase::End: ph = Qt::ScrollEnd; break;
    case ScrollPhase::Momentum: ph = Qt::ScrollMomentum; break;
    }
    const QPointF at = local(widget, p);
    QWheelEvent e(at, widget->mapToGlobal(at), QPoint(int(pixelDelta.x), int(pixelDelta.y)),
                  QPoint(int(angleDelta.x), int(angleDelta.y)), Qt::NoButton, Qt::NoModifier, ph, false);
    QCoreApplication::sendEvent(widget, &e);
}

void sendPinch(Window& window, draw::Point p, double scaleFactor, double lastRotation, double rotation) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    QPinchGesture pinch;
    pinch.setCenterPoint(widget->mapToGlobal(local(widget, p)));
    pinch.setLastScaleFactor(1);
    pinch.setScaleFactor(scaleFactor);
    pinch.setLastRotationAngle(lastRotation);
    pinch.setRotationAngle(rotation);
    QPinchGesture::ChangeFlags flags = QPinchGesture::CenterPointChanged;
    if (scaleFactor != 1) flags |= QPinchGesture::ScaleFactorChanged;
    if (rotation != lastRotation) flags |= QPinchGesture::RotationAngleChanged;
    pinch.setChangeFlags(flags);
    pinch.setTotalChangeFlags(flags);
    QGestureEvent e(QList<QGesture*>{&pinch});
    QCoreApplication::sendEvent(widget, &e);
}

}  // namespace kit::qtinput::testing
