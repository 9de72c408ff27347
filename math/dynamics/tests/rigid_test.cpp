// Rigid bodies: mass properties, placement, momentum integration, point
// velocities, force couples, contact impulses and the contact solver
// (restitution, friction, slow and resting contacts).
#include <gtest/gtest.h>

#include <cmath>

#include "math/dynamics/r3ddyn.h"
#include "math/geometry/tests/geo_test_util.h"

namespace {

constexpr float DEG = 0.017453292f;

// A uniform ball of radius 0.5 and density 1 at the given position, at rest.
RigidBody ball(const r3dV& pos) {
  RigidBody b{};
  rbSphereMass(0.5f, 1.0f, &b.mass, &b.inertia);
  b.invMass = 1.0f / b.mass;
  r3dMInverse(&b.inertia, &b.invInertia);
  b.position = pos;
  b.orientation = r3dQ{1, 0, 0, 0};
  rbUpdateWorldInvInertia(&b);
  return b;
}

// A 2 x 1 x 1 box body, turned about Z by the given angle.
RigidBody brick(float degrees) {
  RigidBody b{};
  BBOX box{-1, -0.5f, -0.5f, 1, 0.5f, 0.5f};
  rbBoxMass(&box, 2.0f, &b.mass, &b.inertia);
  b.invMass = 1.0f / b.mass;
  r3dMInverse(&b.inertia, &b.invInertia);
  r3dM m;
  r3dMComposeTRS(0, 1, 0, 0, 0, degrees, 1, 1, 1, &m);
  rbSetFromMatrix(&b, &m, nullptr);
  rbUpdateWorldInvInertia(&b);
  return b;
}

void setVelocity(RigidBody* b, const r3dV& v, const r3dV& w) {
  b->momentum = v3(v.x * b->mass, v.y * b->mass, v.z * b->mass);
  r3dM iw;
  rbGetWorldInertia(b, &iw);
  rbM3MulVec(&iw, &w, &b->angularMomentum);
  rbIntegrate(b, 0);
}

// A contact at the bottom of the ball against the ground y = 0.
rbCONTACT groundContact(RigidBody* b) {
  rbCONTACT c{};
  c.a = b;
  c.pointA = v3(b->position.x, b->position.y - 0.5f, b->position.z);
  c.pointB = c.pointA;
  c.normal = v3(0, 1, 0);
  return c;
}

r3dV contactVelocity(const rbCONTACT& c) {
  r3dV v;
  rbPointVelocity(c.a, &c.pointA, &v);
  return v;
}

}  // namespace

TEST(RigidMass, SolidsTable) {
  float m = 0;
  r3dM i;
  rbSphereMass(1, 2, &m, &i);
  EXPECT_NEAR(m, 8.3775806f, 1e-5f);
  EXPECT_NEAR(i.m[0], 0.4f * m, 1e-5f);
  EXPECT_EQ(i.m[15], 1);
  EXPECT_EQ(i.m[1], 0);
  BBOX box{0, 0, 0, 1, 2, 3};
  EXPECT_FLOAT_EQ(rbBoxVolume(&box), 6);
  rbBoxMass(&box, 1, &m, &i);
  EXPECT_FLOAT_EQ(i.m[0], 6 * (4 + 9) * 0.083333336f);
  EXPECT_FLOAT_EQ(i.m[5], 6 * (1 + 9) * 0.083333336f);
  EXPECT_FLOAT_EQ(i.m[10], 6 * (1 + 4) * 0.083333336f);
  rbCylMass(1, 2, 1, &m, &i);
  EXPECT_NEAR(m, 6.2831855f, 1e-5f);
  EXPECT_FLOAT_EQ(i.m[5], 0.5f * m);
  EXPECT_FLOAT_EQ(i.m[0], m * (3 + 4) * 0.083333336f);
  rbConeMass(1, 3, 1, &m, &i);
  EXPECT_NEAR(m, rbConeVolume(1, 3), 1e-6f);
  EXPECT_NEAR(m, 3.1415927f, 1e-5f);
  EXPECT_FLOAT_EQ(i.m[5], 0.3f * m);
  EXPECT_FLOAT_EQ(i.m[10], m * (0.15f + 0.9f));
  EXPECT_FLOAT_EQ(rbCylVolume(2, 1), 4 * 3.1415927f);
  EXPECT_FLOAT_EQ(rbSphereVolume(1), 4.1887903f);
}

TEST(RigidBody, MatricesRoundTrip) {
  RigidBody b{};
  r3dM m, back;
  r3dMComposeTRS(1, 2, 3, 10, 20, 30, 1, 1, 1, &m);
  r3dV offset = v3(0.5f, -0.25f, 1);
  rbSetFromMatrix(&b, &m, &offset);
  r3dV expect;
  r3dMTransformPoint(&offset, &expect, &m);
  EXPECT_TRUE(NearV(b.position, expect));
  rbGetMatrix(&b, &back, &offset);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.m[i], m.m[i], 1e-5f) << i;
  rbSetFromMatrix(&b, &m, nullptr);
  EXPECT_TRUE(NearV(b.position, v3(1, 2, 3)));

  // Velocities from two placements.
  r3dM m0, m1;
  r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1, 1, 1, &m0);
  r3dMComposeTRS(0.5f, 0, 0, 0, 0.5f, 0, 1, 1, 1, &m1);
  r3dV v, w;
  rbVelocityFromMatrices(&m0, &m1, 0.1f, &v, &w);
  EXPECT_TRUE(NearV(v, v3(5, 0, 0)));
  EXPECT_TRUE(NearV(w, v3(0, 0.5f * DEG / 0.1f, 0), 1e-4f));
  rbVelocityFromMatrices(&m0, &m1, 0, &v, &w);
  EXPECT_TRUE(NearV(v, v3(0, 0, 0), 0));
  EXPECT_TRUE(NearV(w, v3(0, 0, 0), 0));
  rbVelocityFromMatrices(&m0, &m1, 1, nullptr, nullptr);
}

TEST(RigidBody, FreeFlightConservesMomentum) {
  RigidBody b = brick(30);
  setVelocity(&b, v3(1, 2, -1), v3(0.3f, -0.2f, 0.5f));
  r3dV p0 = b.momentum, l0 = b.angularMomentum;
  // A couple: forces summing to zero about the centre.
  r3dV pts[2] = {v3(0, 2, 0), v3(0, 0, 0)};
  r3dV fs[2] = {v3(1, 0, 0), v3(-1, 0, 0)};
  rbSumForces(&b, pts, 2, fs);
  EXPECT_TRUE(NearV(b.force, v3(0, 0, 0), 0));
  EXPECT_TRUE(NearV(b.torque, v3(0, 0, -2)));
  rbSumForces(&b, pts, 0, fs);  // no forces: both sums zero
  EXPECT_TRUE(NearV(b.torque, v3(0, 0, 0), 0));
  for (int step = 0; step < 200; ++step) {
    // The owner turns the body by its angular velocity; momenta stay.
    r3dQ dq{0, b.angularVelocity.x * 0.005f, b.angularVelocity.y * 0.005f, b.angularVelocity.z * 0.005f}, q;
    r3dQMultiply(&dq, &b.orientation, &q);
    b.orientation =
        r3dQ{b.orientation.w + q.w, b.orientation.x + q.x, b.orientation.y + q.y, b.orientation.z + q.z};
    r3dQNormalize(&b.orientation);
    rbIntegrate(&b, 0.01f);
  }
  EXPECT_TRUE(NearV(b.momentum, p0, 0));
  EXPECT_TRUE(NearV(b.angularMomentum, l0, 0));
  EXPECT_TRUE(NearV(b.velocity, v3(1, 2, -1), 1e-5f));
  // Angular velocity follows the turned inertia: its energy 0.5 w . L stays.
  float e0 = 0.5f * (0.3f * l0.x - 0.2f * l0.y + 0.5f * l0.z);
  float e1 = 0.5f * (b.angularVelocity.x * l0.x + b.angularVelocity.y * l0.y + b.angularVelocity.z * l0.z);
  EXPECT_NEAR(e1, e0, 0.02f * e0);

  // Gravity changes the momentum by m g t.
  RigidBody g = ball(v3(0, 5, 0));
  r3dV weight = v3(0, -10 * g.mass, 0);
  rbSumForces(&g, &g.position, 1, &weight);
  for (int i = 0; i < 10; ++i) rbIntegrate(&g, 0.1f);
  EXPECT_NEAR(g.velocity.y, -10, 1e-4f);
}

TEST(RigidBody, PointMotionAndCouples) {
  RigidBody b = ball(v3(0, 0, 0));
  setVelocity(&b, v3(1, 0, 0), v3(0, 0, 2));
  r3dV top = v3(0, 0.5f, 0), v;
  rbPointVelocity(&b, &top, &v);
  EXPECT_TRUE(NearV(v, v3(0, 0, 0)));  // w x r = (-1, 0, 0) cancels the velocity
  r3dV bottom = v3(0, -0.5f, 0);
  rbPointVelocity(&b, &bottom, &v);
  EXPECT_TRUE(NearV(v, v3(2, 0, 0)));
  // Centripetal acceleration of a point on a spinning ball with no forces.
  r3dV a;
  rbPointAccel(&b, &top, nullptr, 0, nullptr, nullptr, &a);
  EXPECT_TRUE(NearV(a, v3(0, -2, 0), 1e-4f));  // w x (w x r) = -|w|^2 r
  r3dV alpha;
  rbAngularAccel(&b, 0, nullptr, nullptr, &alpha);
  EXPECT_TRUE(NearV(alpha, v3(0, 0, 0)));  // a sphere spins steadily

  r3dV torque = v3(0, 3, 4), f[2], p[2];
  rbFrameFromDir(&b, &torque, f, p);
  r3dV sum = v3(f[0].x + f[1].x, f[0].y + f[1].y, f[0].z + f[1].z);
  EXPECT_TRUE(NearV(sum, v3(0, 0, 0)));
  rbSumForces(&b, p, 2, f);
  EXPECT_TRUE(NearV(b.torque, torque, 1e-4f));
  r3dV none = v3(0, 0, 0);
  rbFrameFromDir(&b, &none, f, p);
  EXPECT_TRUE(NearV(f[0], none, 0));
  EXPECT_TRUE(NearV(p[1], b.position, 0));
}

TEST(RigidContact, PrepareAndApplyImpulse) {
  RigidBody b = ball(v3(0, 0.5f, 0));
  rbCONTACT c = groundContact(&b);
  r3dV imp;
  rbContactPrepare(&c, 2.0f, &imp);
  EXPECT_TRUE(NearV(imp, v3(0, 2 * b.mass, 0), 1e-4f));
  rbApplyImpulseAt(&c, &imp);
  EXPECT_TRUE(NearV(b.velocity, v3(0, 2, 0), 1e-4f));
  EXPECT_TRUE(NearV(b.angularVelocity, v3(0, 0, 0), 1e-5f));
  // Off the centre line the same impulse also spins the body.
  RigidBody k = brick(0);
  rbCONTACT e{};
  e.a = &k;
  e.pointA = v3(1, 0.5f, 0);
  e.normal = v3(0, 1, 0);
  rbContactPrepare(&e, 1.0f, &imp);
  EXPECT_GT(imp.y, 0);
  EXPECT_LT(imp.y, k.mass);  // a lever arm makes the point easier to move
  rbApplyImpulseAt(&e, &imp);
  r3dV pv = contactVelocity(e);
  EXPECT_NEAR(pv.y, 1.0f, 1e-4f);
  EXPECT_NE(k.angularVelocity.z, 0);
}

TEST(RigidContact, RestitutionWithoutFriction) {
  struct Case {
    const char* what;
    float approach, e, minSep, want;
  };
  const Case cases[] = {
      {"fast, half restitution: sqrt(e) of the approach", 4, 0.5f, 0.1f, 4 * std::sqrt(0.5f)},
      {"fast, full restitution", 3, 1, 0.1f, 3},
      {"fast, no restitution: the minimum separation", 4, 0, 0.1f, 0.1f},
      {"slow: e times the approach, raised to the minimum", 0.08f, 0.5f, 0.1f, 0.1f},
      {"slow with a small minimum: e times the approach", 0.08f, 0.5f, 0.09f, 0.09f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RigidBody b = ball(v3(0, 0.5f, 0));
    setVelocity(&b, v3(0, -k.approach, 0), v3(0, 0, 0));
    rbCONTACT c = groundContact(&b);
    rbSolveContacts(&c, k.minSep, 0, k.e, 0.01f);
    EXPECT_NEAR(b.velocity.y, k.want, 0.01f * k.want + 1e-4f);
    EXPECT_NEAR(b.velocity.x, 0, 1e-5f);
    EXPECT_TRUE(NearV(b.angularVelocity, v3(0, 0, 0), 1e-4f));
  }
  // The slow rule is max(e times the approach, minimum): visible with e above 1.
  RigidBody b = ball(v3(0, 0.5f, 0));
  setVelocity(&b, v3(0, -0.08f, 0), v3(0, 0, 0));
  rbCONTACT c = groundContact(&b);
  rbSolveContacts(&c, 0.1f, 0, 1.5f, 0.01f);
  EXPECT_NEAR(b.velocity.y, 0.12f, 1e-5f);
}

TEST(RigidContact, RestingContactStaysAtRest) {
  for (float mu : {0.0f, 0.5f}) {
    RigidBody b = ball(v3(0, 0.5f, 0));
    rbCONTACT c = groundContact(&b);
    for (int i = 0; i < 10; ++i) rbSolveContacts(&c, 0, mu, 0.3f, 0.01f);
    EXPECT_TRUE(NearV(b.velocity, v3(0, 0, 0), 1e-6f)) << mu;
    EXPECT_TRUE(NearV(b.angularVelocity, v3(0, 0, 0), 1e-6f)) << mu;
  }
}

TEST(RigidContact, FrictionSticksOrSlides) {
  // Large friction: the glancing ball ends with no sliding at the contact.
  RigidBody b = ball(v3(0, 0.5f, 0));
  setVelocity(&b, v3(3, -4, 0), v3(0, 0, 0));
  rbCONTACT c = groundContact(&b);
  rbSolveContacts(&c, 0.1f, 2.0f, 0.5f, 0.01f);
  r3dV pv = contactVelocity(c);
  EXPECT_NEAR(pv.x, 0, 1e-3f);
  EXPECT_NEAR(pv.z, 0, 1e-3f);
  EXPECT_GT(pv.y, 0.1f);
  EXPECT_LT(b.velocity.x, 3);
  EXPECT_GT(b.velocity.x, 0);
  EXPECT_LT(b.angularVelocity.z, 0);  // rolling forward

  // Small friction: it slides, slower, never reversed.
  RigidBody s = ball(v3(0, 0.5f, 0));
  setVelocity(&s, v3(3, -4, 0), v3(0, 0, 0));
  rbCONTACT cs = groundContact(&s);
  rbSolveContacts(&cs, 0.1f, 0.1f, 0.5f, 0.01f);
  pv = contactVelocity(cs);
  EXPECT_GT(pv.x, 0.5f);
  EXPECT_LT(pv.x, 3);
  EXPECT_NEAR(pv.z, 0, 1e-4f);

  // Slow contacts: sliding loses t * mu * 10 of its speed, or sticks when
  // that would stop it; the normal speed becomes the minimum separation.
  struct Slow {
    const char* what;
    r3dV v;
    r3dV contact;
  };
  const Slow slow[] = {
      {"slides on, slower", v3(2, -0.05f, 0), v3(1.5f, 0.1f, 0)},
      {"stopped within the time: sticks", v3(0.2f, -0.05f, 0.1f), v3(0, 0.1f, 0)},
  };
  for (const Slow& k : slow) {
    SCOPED_TRACE(k.what);
    RigidBody w = ball(v3(0, 0.5f, 0));
    setVelocity(&w, k.v, v3(0, 0, 0));
    rbCONTACT cw = groundContact(&w);
    rbSolveContacts(&cw, 0.1f, 0.5f, 0.5f, 0.1f);
    EXPECT_TRUE(NearV(contactVelocity(cw), k.contact, 1e-3f));
  }
}
