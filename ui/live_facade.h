#pragma once

class VPN;

// The facade while it exists, else null: windows that outlive it (hidden, during the
// program's end) never bring a new one into being.
VPN* LiveFacade();
