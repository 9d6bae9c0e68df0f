#include "platform/presenter.h"

#include <memory>

#include "platform/headless_presenter.h"

namespace {
Presenter* current = nullptr;
std::unique_ptr<HeadlessPresenter> fallback;
}  // namespace

void SetPresenter(Presenter* presenter) { current = presenter; }

Presenter& CurrentPresenter() {
  if (current == nullptr) {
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
