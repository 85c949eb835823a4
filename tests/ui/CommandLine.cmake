# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line, run as a user would run it.
