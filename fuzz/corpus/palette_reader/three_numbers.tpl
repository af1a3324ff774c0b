# short
FF FF FF
