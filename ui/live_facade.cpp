/*
 * Tests for existence before fetching, so callers must handle null.
 */
#include "ui/live_facade.h"
#include "connection/vpn.h"

VPN* LiveFacade() { return VPN::Exists() ? VPN::GetInstance() : nullptr; }
