"""Protocol of the authentication and game connections, for the loopback servers and their tests."""
