// Inside the sound layer: the volume fades' side of start-up, sound deletion and close.
#pragma once

#include <cstdint>

struct Sound;

// Set by the layer's start-up; fades are refused (21) while it is clear.
void soundFadeEnable(int enable);
// Ends the sound's fade, if any: clears its fading bit and sets 0x40.
void soundFadeRemoveSound(Sound* sound);
// Drops every fade node and clears the flag; returns the running timer's id (0 when none), which
// the caller kills with soundFadeKillTimer once it no longer holds the layer's lock.
uint32_t soundFadeShutdown();
void soundFadeKillTimer(uint32_t id);
// The volume that the attenuation table gives back for hundredths of a decibel.
int soundVolumeOfAttenuation(int32_t hundredths);
// The timer's procedure: calls the routine passed as its user value.
void soundFadeTimerProc(uint32_t id, uint32_t message, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2);
