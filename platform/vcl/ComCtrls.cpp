/*
 * Keeps the state of the common controls in plain members and mirrors it to a Qt widget when one
 * is bound. Binding runs Bound(), which reads the widget's values into the members; the setters go
 * the other way, correcting the members first and then pushing them out. The track bar and the
 * page control block the widget's signals while they push, so OnChange reports what the user did
 * and not what the program set. A tab sheet learns its page control from AddPage, and its index
 * and later caption changes go through that link.
 */
#include "platform/vcl/ComCtrls.h"

#include <QTimer>
#include <algorithm>

#include "platform/vcl/VclWidgets.h"

namespace {

// A progress bar is drawn at most 25 times a second; its timer is a child of its widget.
constexpr int kProgressRedrawMs = 40;
constexpr const char* kProgressQuietTimer = "vclProgressQuietTime";
constexpr const char* kProgressWithheld = "withheld";

// Null when the control has no widget or one of another kind, so callers need a single test for
// both.
template <typename W>
W* WidgetAs(const TControl& c) {
    return qobject_cast<W*>(c.Widget());
}

}  // namespace

// --- TProgressBar ---

TProgressBar::TProgressBar(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TProgressBar::Bound() {
    auto* p = WidgetAs<QProgressBar>(*this);
    if (p == nullptr) return;
    min_ = p->minimum();
    max_ = p->maximum();
    // A fresh QProgressBar reports -1 with a range of 0 to 100; the clamp makes that 0, and Push()
    // below then gives the widget the corrected value.
    position_ = std::clamp(p->value(), min_, max_);
    const QVariant smooth = p->property("smooth");
    if (smooth.isValid()) smooth_ = smooth.toBool();
    const QVariant step = p->property("step");
    if (step.isValid()) step_ = step.toInt();
    Push();
}

// The widget takes every position at once (its value is always the bar's), but is drawn at
// most once in kProgressRedrawMs: QProgressBar repaints within setValue, and a position set
// before each step of a long task would otherwise be painted that often. A position set inside
// that time is drawn when it ends, so the last one always shows.
void TProgressBar::Push() {
    auto* p = WidgetAs<QProgressBar>(*this);
    if (p == nullptr) return;
    // An unchanged bar neither repaints nor starts the quiet time, so the next real change can
    // still be drawn at once.
    if (p->minimum() == min_ && p->maximum() == max_ && p->value() == position_) return;
    auto* quiet = p->findChild<QTimer*>(kProgressQuietTimer, Qt::FindDirectChildrenOnly);
    if (quiet == nullptr) {
        quiet = new QTimer(p);
        quiet->setObjectName(kProgressQuietTimer);
        quiet->setSingleShot(true);
        quiet->setTimerType(Qt::PreciseTimer);  // a coarse one may end early
        quiet->setInterval(kProgressRedrawMs);
        QObject::connect(quiet, &QTimer::timeout, p, [p, quiet] {
            // With nothing withheld the timer stays stopped and the next position is drawn
            // immediately. Otherwise this draws the latest one and starts a new quiet time:
            // positions set at 0, 10 and 20 ms are painted at 0 and about 40 ms, and the next
            // painting waits until about 80 ms.
            if (!quiet->property(kProgressWithheld).toBool()) return;
            quiet->setProperty(kProgressWithheld, false);
            p->update();
            quiet->start();
        });
    }
    // A widget whose updates are already off takes the plain path below, because this branch would
    // switch them on again at its end. The attribute is set directly since setUpdatesEnabled(true)
    // would itself ask for a repaint.
    if (quiet->isActive() && p->updatesEnabled()) {
        // Blocked only around the change, so that no drawing already asked for is lost.
        p->setAttribute(Qt::WA_UpdatesDisabled, true);
        p->setRange(min_, max_);
        p->setValue(position_);
        p->setAttribute(Qt::WA_UpdatesDisabled, false);
        quiet->setProperty(kProgressWithheld, true);
        return;
    }
    // The range goes first: QProgressBar ignores a value outside its range, so moving from 0..100
    // to 0..500 at 300 would lose the 300 the other way round.
    p->setRange(min_, max_);
    p->setValue(position_);
    quiet->start();
}

void TProgressBar::SetMin(std::int32_t v) {
    min_ = v;
    // The limits must not cross before the clamp, which needs them in order. With 0 to 100 at 50,
    // SetMin(120) gives 120 to 120 at 120.
    if (max_ < min_) max_ = min_;
    position_ = std::clamp(position_, min_, max_);
    Push();
}

void TProgressBar::SetMax(std::int32_t v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    position_ = std::clamp(position_, min_, max_);
    Push();
}

void TProgressBar::SetPosition(std::int32_t v) {
    position_ = std::clamp(v, min_, max_);
    Push();
}

// --- TTrackBar ---

TTrackBar::TTrackBar(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TTrackBar::Bound() {
    auto* s = WidgetAs<QSlider>(*this);
    if (s == nullptr) return;
    min_ = s->minimum();
    max_ = s->maximum();
    position_ = s->value();
    QObject::connect(s, &QSlider::valueChanged, s, [this, s](int v) {
        // The position is stored before the handlers run, so they read the new value from
        // Position().
        if (v == position_) return;
        position_ = v;
        if (OnChange) OnChange(this);
        if (auto* t = qobject_cast<VclTrackBar*>(s)) emit t->OnChange(this);
    });
}

void TTrackBar::Push() {
    if (auto* s = WidgetAs<QSlider>(*this)) {
        // Without the block, setRange or setValue could emit valueChanged and a change made by the
        // program would run OnChange.
        const QSignalBlocker block(s);
        s->setRange(min_, max_);
        s->setValue(position_);
    }
}

void TTrackBar::SetMin(std::int32_t v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    position_ = std::clamp(position_, min_, max_);
    Push();
}

void TTrackBar::SetMax(std::int32_t v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    position_ = std::clamp(position_, min_, max_);
    Push();
}

void TTrackBar::SetPosition(std::int32_t v) {
    position_ = std::clamp(v, min_, max_);
    Push();
}

// --- TTabSheet ---

TTabSheet::TTabSheet(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TTabSheet::Bound() {
    // A page's caption is its tab's text, which the page control holds.
    QWidget* w = Widget();
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is not the page's
    // direct parent. The search ends at the nearest one, which keeps nested page controls apart.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int index = tabs->indexOf(w);
            if (index >= 0) caption_ = tabs->tabText(index).toStdString();
            break;
        }
    }
}

void TTabSheet::SetCaption(const std::string& caption) {
    caption_ = caption;
    // Before AddPage the text is just remembered; AddPage uses it when it has to create the tab.
    if (pageControl_ == nullptr) return;
    if (auto* tabs = WidgetAs<QTabWidget>(*pageControl_)) {
        const int index = tabs->indexOf(Widget());
        if (index >= 0) tabs->setTabText(index, QString::fromStdString(caption));
    }
}

std::int32_t TTabSheet::PageIndex() const {
    if (pageControl_ == nullptr) return -1;
    const auto& pages = pageControl_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<std::int32_t>(it - pages.begin());
}

// --- TPageControl ---

TPageControl::TPageControl(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TPageControl::Bound() {
    auto* tabs = WidgetAs<QTabWidget>(*this);
    if (tabs == nullptr) return;
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, tabs](int index) {
        // The tab number is stored as an index into pages_, so pages have to be added in the order
        // of their tabs.
        if (index == active_) return;
        active_ = index;
        if (OnChange) OnChange(this);
        if (auto* v = qobject_cast<VclPageControl*>(tabs)) emit v->OnChange(this);
    });
}

void TPageControl::AddPage(TTabSheet* page) {
    page->pageControl_ = this;
    pages_.push_back(page);
    auto* tabs = WidgetAs<QTabWidget>(*this);
    if (tabs != nullptr && page->Widget() != nullptr) {
        if (tabs->indexOf(page->Widget()) < 0) {
            // The first tab added to an empty QTabWidget becomes current and would emit
            // currentChanged.
            const QSignalBlocker block(tabs);
            tabs->addTab(page->Widget(), QString::fromStdString(page->Caption()));
        }
        if (active_ < 0 || tabs->currentWidget() == page->Widget()) {
            active_ = static_cast<std::int32_t>(pages_.size()) - 1;
        }
        // The tab the widget shows decides, once its page is known. If the third tab is current,
        // adding the first page sets active_ to 0, the second leaves it there, and the third makes
        // it 2.
        if (tabs->currentWidget() != nullptr) {
            for (std::size_t i = 0; i < pages_.size(); ++i) {
                if (pages_[i]->Widget() == tabs->currentWidget()) {
                    active_ = static_cast<std::int32_t>(i);
                }
            }
        }
    } else if (active_ < 0) {
        active_ = 0;
    }
}

TTabSheet* TPageControl::ActivePage() const {
    return active_ >= 0 && active_ < PageCount() ? pages_[static_cast<std::size_t>(active_)]
                                                 : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    // Null or a page of another control is not found and changes nothing.
    if (it != pages_.end()) SetActivePageIndex(static_cast<std::int32_t>(it - pages_.begin()));
}

void TPageControl::SetActivePageIndex(std::int32_t index) {
    if (index < 0 || index >= PageCount()) return;
    // Stored even without a widget, so ActivePage() works in tests that have no window.
    active_ = index;
    auto* tabs = WidgetAs<QTabWidget>(*this);
    if (tabs != nullptr && pages_[static_cast<std::size_t>(index)]->Widget() != nullptr) {
        const QSignalBlocker block(tabs);
        tabs->setCurrentWidget(pages_[static_cast<std::size_t>(index)]->Widget());
    }
}
