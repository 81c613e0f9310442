module Main where
{- block
   comment -}
main :: IO ()
main = print (Just x') -- done
