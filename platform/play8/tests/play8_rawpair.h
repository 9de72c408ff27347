// The bare-ENet baseline of the peer layer's benchmark: what a message costs
// on the wire between two plain ENet hosts on 127.0.0.1, with none of the
// session's framing. A test face (benchmarks only): ENet stays inside
// platform/.
#pragma once

#include <cstdint>

// Sends `count` unsequenced messages of `size` bytes from one host to the
// other, each in its own datagram, and answers the sender's wire bytes a
// message (ENet's counters plus 28 a datagram for the IP and UDP headers);
// a negative value when the pair could not connect or the messages did not
// arrive within a few seconds.
double p8RawPairWireBytes(uint32_t size, int count);
