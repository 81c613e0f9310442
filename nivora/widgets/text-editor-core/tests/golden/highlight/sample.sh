#!/bin/sh
if [ -n "$HOME" ]; then
  echo 'home' | grep -q x && export PATH=$PATH:/opt # add
fi
