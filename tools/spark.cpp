// One still particle through the particle system's own emitter.
#include "tools/spark.h"

namespace drovak::tools {

// Puts the colour, size and a callback that does nothing but return 1 into an emitter description,
// creates the emitter, then hands it one particle with position, life and scale already filled in.
bool emitStillSpark(uint32_t argb, float halfSize, const r3dV& at, float life) {
  partEMITTER d{};
  d.drawFlags = PART_DRAW_NO_FADE;
  d.rate = 1;
  d.emissionTime = 0;
  d.updateCB = [](partEMITTER*, partPARTICLE*, float*) { return 1; };
  d.cameraFilter = -1;
  // Channels stay on the 0 to 255 scale: 0x80FF0000 gives alpha 128, red 255.
  d.alpha = float(argb >> 24);
  d.red = float((argb >> 16) & 0xFF);
  d.green = float((argb >> 8) & 0xFF);
  d.blue = float(argb & 0xFF);
  d.halfWidth[0] = d.halfHeight[0] = halfSize;
  partEMITTER* e = partCreateEmitter(&d, life, 0);
  if (!e) return false;
  partPARTICLE p{};
  p.flags = PARTP_COMPLETE;
  p.position = at;
  p.lifetime = p.life = life;
  p.widthScale = p.heightScale = 1;
  return partEmit(e, &p) == 1;
}

}  // namespace drovak::tools
