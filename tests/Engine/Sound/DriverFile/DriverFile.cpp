// A library that is only its version resource: what the test places as a sound driver's file.
