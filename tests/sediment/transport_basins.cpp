// The transport basins of tests/transport, built into the sediment tests as
// well: the sand columns stand on them.
#include "transport/transport_fixture.cpp"
