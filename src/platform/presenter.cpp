/*
 * Keeps the run's current presenter and hands it a view gathered from the video buffer, cursor and
 * colours. The installed presenter is not owned here and must outlive its use; only the headless
 * fallback is.
 */
#include "platform/presenter.h"

#include <ctime>
#include <memory>

#include "platform/headless_presenter.h"

namespace {
Presenter* current = nullptr;
std::unique_ptr<HeadlessPresenter> fallback;
}  // namespace

LocalClock SystemLocalClock() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  LocalClock c{};
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.weekday = local.tm_wday;
  // 01:02:03 is 3723 seconds, so 3,723,000,000 microseconds: too many for 32 bits, hence 60LL.
  c.micros_since_midnight =
      ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1'000'000 + ts.tv_nsec / 1000;
  return c;
}

void SetPresenter(Presenter* presenter) { current = presenter; }

Presenter& CurrentPresenter() {
  if (current == nullptr) {
    // After SetPresenter(nullptr) this replaces an earlier fallback, ending references to it.
    fallback = std::make_unique<HeadlessPresenter>();
    current = fallback.get();
  }
  return *current;
}

ScreenView CurrentScreenView() {
  ScreenView view{VideoBuffer(), BiosCursorColumn(), BiosCursorRow(), BiosCursorHidden(), {}};
  for (int i = 0; i < 16; ++i) view.colours[i] = ShownColour(i);
  return view;
}

void PresentScreen() {
  if (BiosRefreshOn()) CurrentPresenter().Show(CurrentScreenView());
}
