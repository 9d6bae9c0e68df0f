#pragma once
// The PC speaker: the short click of the system and the console bell.
void SpeakerClick();
void SpeakerBell();
