#include "modeldb/proc/modp.h"
#include "modeldb/tests/qvtest.h"

using namespace drovak::modtest;

class ProcUtil : public ModelTest {};

TEST_F(ProcUtil, PosDirOfUnrotatedNode) {
  modOBJECT* m = modCreate(MOD_MARKER);
  modGetTRS(m)->scale = {3.0f, 4.0f, 5.0f};
  r3dV p, d;
  ASSERT_EQ(_modpTRSGetPosDir(m, &p, &d), 1);
  EXPECT_FLOAT_EQ(d.x, 0.0f);
  EXPECT_FLOAT_EQ(d.y, 0.0f);
  EXPECT_FLOAT_EQ(d.z, 1.0f);
  modDestroy(m);
}
