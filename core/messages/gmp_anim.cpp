// Message framework: colour fades of the four colour bytes of an address and
// moves of its rectangle, stepped once a frame by gmpCallFrame through
// gmpSetColor and gmpSetRect, so the handler sees every step. A handler may
// destroy its address while it watches a step; stepping then stops.
#include "core/messages/gmp_local.h"

namespace {

bool running(const _gmpANIM& anim) { return anim.runIdle || !gmpIsGMPIdle(); }

// One fade step; false when the address went away during it.
bool fadeStep(gmpADDRESS* a, int channel, bool addTime) {
  _gmpANIM& anim = _gmp.anims[a->slot];
  if (!running(anim)) return true;
  _gmpFADE& f = anim.fades[channel];
  if (addTime) f.elapsed += gmpElapsedTime;
  uint32_t endMessage = 0;
  int value;
  // A duration of 0 or less is finished at once (no 0/0 at the start step);
  // so is one that is not a number, which would never end and poison the byte.
  if (!(f.duration > 0) || f.elapsed > f.duration) {
    value = f.to;
    a->animFlags &= ~(GMP_ANIM_FADE0 << channel);
    endMessage = f.endMessage;
  } else {
    value = f.from + static_cast<int>(f.elapsed * static_cast<float>(f.to - f.from) / f.duration);
    value = value < 0 ? 0 : (value > 255 ? 255 : value);
  }
  int shift = 8 * channel;
  uint32_t color = (a->color & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
  _gmpREF ref = _gmpHold(a);
  gmpSetColor(a, color);
  if (!_gmpStill(ref)) return false;
  if (endMessage) _gmpDispatch(a->classId, a, nullptr, endMessage, 0, nullptr);
  return _gmpStill(ref);
}

// Multiplied before divided, so a step that lands on a whole fraction of the
// way gives the exact value.
float moveValue(float from, float to, float elapsed, float duration) {
  return from + (to - from) * elapsed / duration;
}

}  // namespace

void _gmpAnimStep(gmpADDRESS* a) {
  _gmpANIM& anim = _gmp.anims[a->slot];
  _gmpREF ref = _gmpHold(a);
  if ((a->animFlags & GMP_ANIM_MOVE) && running(anim)) {
    anim.moveElapsed += gmpElapsedTime;
    if (!(anim.moveDuration > 0) || anim.moveElapsed > anim.moveDuration) {
      a->animFlags &= ~GMP_ANIM_MOVE;
      gmpSetRect(a, &anim.moveTarget);
      if (!_gmpStill(ref)) return;
      if (anim.moveEndMessage) _gmpDispatch(a->classId, a, nullptr, anim.moveEndMessage, 0, nullptr);
    } else {
      float t = anim.moveElapsed, d = anim.moveDuration;
      const gmpRECT& s = anim.moveStart;
      const gmpRECT& e = anim.moveTarget;
      gmpRECT r{moveValue(s.x0, e.x0, t, d), moveValue(s.y0, e.y0, t, d), moveValue(s.x1, e.x1, t, d),
                moveValue(s.y1, e.y1, t, d)};
      gmpSetRect(a, &r);
    }
    if (!_gmpStill(ref)) return;
  }
  for (int ch = 0; ch < 4; ++ch)
    if ((a->animFlags & (GMP_ANIM_FADE0 << ch)) && !fadeStep(a, ch, true)) return;
}

int gmpStartFade(gmpADDRESS* address, int32_t channel, uint8_t from, uint8_t to, float duration,
                 uint32_t endMessage, int32_t runWhileIdle) {
  if (!_gmpReady() || channel < 0 || channel > 3 || !_gmpCheckAddress(address, 0)) return 0;
  _gmpANIM& anim = _gmp.anims[address->slot];
  anim.fades[channel] = _gmpFADE{from, to, 0.0f, duration, endMessage};
  anim.runIdle = runWhileIdle ? 1 : 0;
  address->animFlags |= GMP_ANIM_FADE0 << channel;
  for (int ch = 0; ch < 4; ++ch)
    if ((address->animFlags & (GMP_ANIM_FADE0 << ch)) && !fadeStep(address, ch, false)) break;
  return 1;
}

int gmpStopFades(gmpADDRESS* address) {
  if (!_gmpReady() || !_gmpCheckAddress(address, 0)) return 0;
  address->animFlags &= ~GMP_ANIM_FADES;
  return 1;
}

int gmpStopMove(gmpADDRESS* address) {
  if (!_gmpReady() || !_gmpCheckAddress(address, 0)) return 0;
  address->animFlags &= ~GMP_ANIM_MOVE;
  return 1;
}

int gmpStartMove(gmpADDRESS* address, const gmpRECT* target, float duration, uint32_t endMessage,
                 int32_t runWhileIdle) {
  if (!_gmpReady() || !target || !_gmpCheckAddress(address, 0)) return 0;
  _gmpANIM& anim = _gmp.anims[address->slot];
  anim.moveStart = address->rect;
  anim.moveTarget = *target;
  anim.moveElapsed = 0;
  anim.moveDuration = duration;
  anim.moveEndMessage = endMessage;
  anim.runIdle = runWhileIdle ? 1 : 0;
  address->animFlags |= GMP_ANIM_MOVE;
  return 1;
}
