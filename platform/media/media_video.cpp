// The video window: the player's picture copied into a gfx8 texture and
// drawn as one pre-transformed quad over the viewport, then presented. It
// draws only when the picture due changed, so the main loop may ask at any
// rate and the clip keeps its own.
// Depends on media.h and platform/gfx8's face.
#include "platform/gfx8/gfx8.h"
#include "platform/media/media.h"

#include <cstring>

// ---- Types -----------------------------------------------------------------

namespace {

// Six packed floats, 24 bytes, in the order kQuadFvf declares: position with rhw, then one texture
// coordinate pair. Change the two together, since sizeof(QuadVertex) is also the stream stride.
struct QuadVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr uint32_t kQuadFvf = GFX8_FVF_XYZRHW | gfx8FvfTex(1);

class VideoWindow final : public mdVideoWindow {
 public:
  VideoWindow(mdPlayer* player, gfx8Device* device) : player_(player), device_(device) {}
  ~VideoWindow() {
    if (texture_) texture_->Release();
    if (quad_) quad_->Release();
  }

  void Release() override { delete this; }
  mdResult Present(bool force, bool* drew) override;

 private:
  mdResult upload();
  mdResult draw();

  // Neither pointer is released here, so the player and the device must outlive the window.
  mdPlayer* player_;
  gfx8Device* device_;
  gfx8Texture* texture_ = nullptr;
  uint32_t textureWidth_ = 0, textureHeight_ = 0;
  gfx8VertexBuffer* quad_ = nullptr;
  mdVideoFrame frame_;
  // Starts at 0, so a picture with serial 0 counts as already drawn and appears only when forced.
  uint64_t drawn_ = 0;  // serial of the picture drawn last
};

// ---- Internal functions ----------------------------------------------------

// Copies the picture into the texture, made again when the size changes.
mdResult VideoWindow::upload() {
  if (!texture_ || textureWidth_ != frame_.width || textureHeight_ != frame_.height) {
    if (texture_) texture_->Release();
    // Cleared before the create call, so a failure leaves null rather than a released pointer, and
    // the next Present that draws comes back here.
    texture_ = nullptr;
    if (device_->CreateTexture(frame_.width, frame_.height, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED,
                               &texture_) != GFX8_OK)
      return MD_ERR_GENERIC;
    textureWidth_ = frame_.width;
    textureHeight_ = frame_.height;
  }
  gfx8LockedRect locked{};
  if (texture_->LockRect(0, &locked, nullptr, 0) != GFX8_OK) return MD_ERR_GENERIC;
  // Copied row by row because pitch is in bytes and may exceed the picture's row, while the source
  // rows are packed. At width 3 each row copies 12 bytes, and row 2 starts at source pixel 6 but
  // at destination byte 2 * pitch.
  for (uint32_t y = 0; y < frame_.height; y++)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(locked.pitch) * y,
                frame_.pixels.data() + static_cast<size_t>(frame_.width) * y, frame_.width * sizeof(uint32_t));
  texture_->UnlockRect(0);
  return MD_OK;
}

mdResult VideoWindow::draw() {
  gfx8Viewport vp{};
  if (device_->GetViewport(&vp) != GFX8_OK) return MD_ERR_GENERIC;
  if (!quad_ && device_->CreateVertexBuffer(4 * sizeof(QuadVertex), GFX8_USAGE_WRITEONLY, kQuadFvf,
                                            GFX8_POOL_MANAGED, &quad_) != GFX8_OK)
    return MD_ERR_GENERIC;
  // The half-pixel shift lines texels up with pixel centres, which lie on whole coordinates as in
  // Direct3D 8. A 640 wide viewport at x 0 spans -0.5 to 639.5.
  float left = static_cast<float>(vp.x) - 0.5f, top = static_cast<float>(vp.y) - 0.5f;
  float right = left + static_cast<float>(vp.width), bottom = top + static_cast<float>(vp.height);
  // Strip order: the first three corners make one triangle, the last three the other. Texture
  // coordinates run 0 to 1 across the viewport, so the picture is stretched to fill it whatever
  // its proportions.
  const QuadVertex corners[4] = {
      {left, top, 0, 1, 0, 0}, {right, top, 0, 1, 1, 0}, {left, bottom, 0, 1, 0, 1}, {right, bottom, 0, 1, 1, 1}};
  uint8_t* bytes = nullptr;
  // Refilled on each draw, because the viewport may have moved or changed size since the last one.
  if (quad_->Lock(0, sizeof corners, &bytes, 0) != GFX8_OK) return MD_ERR_GENERIC;
  std::memcpy(bytes, corners, sizeof corners);
  quad_->Unlock();

  device_->BeginScene();
  // These states are not put back afterwards, so whatever draws next on this device must set its
  // own.
  device_->SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_FALSE);
  device_->SetRenderState(GFX8_RS_ZWRITEENABLE, 0);
  device_->SetRenderState(GFX8_RS_LIGHTING, 0);
  device_->SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
  device_->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 0);
  device_->SetRenderState(GFX8_RS_ALPHATESTENABLE, 0);
  device_->SetRenderState(GFX8_RS_FOGENABLE, 0);
  device_->SetTexture(0, texture_);
  device_->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
  device_->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  device_->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
  device_->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, GFX8_TA_TEXTURE);
  device_->SetTextureStageState(0, GFX8_TSS_TEXCOORDINDEX, 0);
  device_->SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_DISABLE);
  // With linear filtering, wrapping would blend the opposite edge of the picture into the border
  // pixels.
  device_->SetTextureStageState(0, GFX8_TSS_ADDRESSU, GFX8_TADDRESS_CLAMP);
  device_->SetTextureStageState(0, GFX8_TSS_ADDRESSV, GFX8_TADDRESS_CLAMP);
  device_->SetTextureStageState(0, GFX8_TSS_MAGFILTER, GFX8_TEXF_LINEAR);
  device_->SetTextureStageState(0, GFX8_TSS_MINFILTER, GFX8_TEXF_LINEAR);
  device_->SetTextureStageState(0, GFX8_TSS_MIPFILTER, GFX8_TEXF_NONE);
  device_->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_DISABLE);
  device_->SetVertexShader(kQuadFvf);
  device_->SetStreamSource(0, quad_, sizeof(QuadVertex));
  gfx8Result r = device_->DrawPrimitive(GFX8_PT_TRIANGLESTRIP, 0, 2);
  device_->SetTexture(0, nullptr);
  device_->EndScene();
  // Checked only now so that the texture is unbound and the scene closed even when the draw
  // failed; a failed draw is not presented.
  if (r != GFX8_OK) return MD_ERR_GENERIC;
  return device_->Present() == GFX8_OK ? MD_OK : MD_ERR_GENERIC;
}

mdResult VideoWindow::Present(bool force, bool* drew) {
  if (drew) *drew = false;
  mdResult r = player_->GetVideoFrame(&frame_);
  if (r != MD_OK) return r;
  if (frame_.serial == drawn_ && !force) return MD_OK;
  // A forced redraw of the same picture reuses the texture and skips the copy, unless no texture
  // exists yet.
  if (frame_.serial != drawn_ || !texture_) {
    if ((r = upload()) != MD_OK) return r;
  }
  if ((r = draw()) != MD_OK) return r;
  // Recorded only after a successful draw, so a picture whose upload or draw failed is tried again
  // on the next call.
  drawn_ = frame_.serial;
  if (drew) *drew = true;
  return MD_OK;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

mdResult mdCreateVideoWindow(mdPlayer* player, gfx8Device* device, mdVideoWindow** out) {
  if (!out) return MD_ERR_INVALIDPARAM;
  *out = nullptr;
  // *out is already null here, so a refused call leaves the caller no stale pointer. The texture
  // and vertex buffer are not made until the first draw.
  if (!player || !device) return MD_ERR_INVALIDPARAM;
  *out = new VideoWindow(player, device);
  return MD_OK;
}
