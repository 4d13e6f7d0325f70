/*
 * Queues copies of input events while at least one InputHold exists. Constructors and destructors
 * count up and down on one shared HeldInput, which filters the whole application's events and
 * posts the copies again when the count returns to zero.
 */
#include "app/platform/input_hold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWheelEvent>
#include <memory>
#include <utility>
#include <vector>

namespace trellon {

namespace {

// A copy of a held input event, or null for events that are not held.
std::unique_ptr<QEvent> CopyOfInput(const QEvent& event) {
  // The type decides the cast; copies are needed because the original does not outlive its
  // delivery.
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:  // a drag over the list would select pictures
      return std::make_unique<QMouseEvent>(static_cast<const QMouseEvent&>(event));
    case QEvent::Wheel:
      return std::make_unique<QWheelEvent>(static_cast<const QWheelEvent&>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return std::make_unique<QKeyEvent>(static_cast<const QKeyEvent&>(event));
    default:
      return nullptr;
  }
}

class HeldInput : public QObject {
 public:
  void Begin() {
    if (depth_++ == 0) QCoreApplication::instance()->installEventFilter(this);
  }
  void End() {
    // With two nested holds the depth goes 1, 2, 1, 0, and only the last step releases the input.
    if (--depth_ > 0) return;
    // Removed before posting, or the filter would catch the replayed events again.
    QCoreApplication::instance()->removeEventFilter(this);
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& one : held) {
      // postEvent takes ownership, hence release(); events for destroyed widgets are freed with
      // the local list.
      if (one.receiver != nullptr) QCoreApplication::postEvent(one.receiver, one.event.release());
    }
  }
  bool active() const { return depth_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Input for non-widget objects, such as native windows, passes through.
    if (!watched->isWidgetType()) return false;
    std::unique_ptr<QEvent> copy = CopyOfInput(*event);
    if (copy == nullptr) return false;
    held_.push_back(Held{watched, std::move(copy)});
    return true;
  }

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  int depth_ = 0;
  std::vector<Held> held_;
};

HeldInput& Holder() {
  static HeldInput holder;
  return holder;
}

}  // namespace

InputHold::InputHold() { Holder().Begin(); }

InputHold::~InputHold() { Holder().End(); }

bool InputHold::Active() { return Holder().active(); }

}  // namespace trellon
