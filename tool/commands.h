#pragma once
// kestrel's commands; each prints its lines and returns the exit status.

int runStatus();
int runMax();
int runAuto();
int runCharge(bool pause);
int runChargeStatus();
