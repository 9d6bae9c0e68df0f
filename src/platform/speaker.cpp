/*
 * Passes both sounds to the current presenter, which may stay silent.
 */
#include "platform/speaker.h"

#include "platform/presenter.h"

void SpeakerClick() { CurrentPresenter().Click(); }
void SpeakerBell() { CurrentPresenter().Bell(); }
