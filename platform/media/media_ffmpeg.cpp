// The FFmpeg player, video window and encoder (not built yet: each answers
// that it is unsupported).
#include "platform/media/media.h"

mdPlayer* mdCreatePlayer(const mdPlayerSetup&) { return nullptr; }

mdResult mdCreateVideoWindow(mdPlayer*, gfx8Device*, mdVideoWindow** out) {
  if (out) *out = nullptr;
  return MD_ERR_UNSUPPORTED;
}

mdResult mdEncodeAudio(const char*, mdAudioCodec, const mdPcm&, std::string* error) {
  if (error) *error = "no encoder";
  return MD_ERR_UNSUPPORTED;
}

mdResult mdEncodeVideo(const char*, const mdPictures&, const mdPcm&, std::string* error) {
  if (error) *error = "no encoder";
  return MD_ERR_UNSUPPORTED;
}
